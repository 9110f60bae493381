/*
 * Finds the opening book, loads it and shares one copy among all callers with the same request.
 * openingBook() looks in its cache first and otherwise calls loadBook(), which takes the path from
 * the settings or the first existing file among bookCandidates(). A failure gives a null book and
 * a notice, so callers must handle null.
 */
#include "bot/book_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <mutex>

namespace bot {

QStringList bookCandidates()
{
    QStringList dirs;
    // The program's own directory is known only once an application object exists; without one,
    // just the built-in data directory is tried.
    if (QCoreApplication::instance()) {
        const QString here = QCoreApplication::applicationDirPath();
        dirs << here << here + QStringLiteral("/../share") << here + QStringLiteral("/../share/tumblegrid");
    }
    dirs << QStringLiteral(TUMBLEGRID_DATA_DIR);
    QStringList files;
    for (const QString &dir : dirs) {
        // Cleaning the path exposes duplicates: /opt/bin/../share becomes /opt/share.
        const QString file = QDir::cleanPath(dir + QLatin1Char('/') + QLatin1String(kBookFileName));
        if (!files.contains(file))
            files << file;
    }
    return files;
}

BookLoad loadBook(const Settings &settings)
{
    BookLoad result;
    if (!settings.useBook)
        return result; // asked for: nothing to say
    // A file named in the settings is used alone, with no fallback to the candidates.
    QString path = settings.bookFile;
    if (path.isEmpty()) {
        for (const QString &candidate : bookCandidates())
            if (QFileInfo(candidate).isFile()) {
                path = candidate;
                break;
            }
        if (path.isEmpty()) {
            result.notice = QStringLiteral("no opening book found (looked for %1); searching every move instead")
                                .arg(bookCandidates().join(QStringLiteral(", ")));
            return result;
        }
    }
    auto book = std::make_shared<tg::OpeningBook>();
    std::string error;
    if (!book->load(QFile::encodeName(path).toStdString(), &error)) {
        result.notice = QStringLiteral("the opening book %1 is not usable (%2); searching every move instead")
                            .arg(path, QString::fromStdString(error));
        return result;
    }
    result.book = std::move(book);
    return result;
}

std::shared_ptr<const tg::OpeningBook> openingBook(const Settings &settings)
{
    // One run asks for one book; a test process may ask for several.
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const tg::OpeningBook>> loaded;
    // The prefix separates "search the usual places", which has an empty file name, from "no
    // book", the empty key.
    const QString request = settings.useBook ? QStringLiteral("book:") + settings.bookFile : QString();
    const std::lock_guard<std::mutex> lock(mutex);
    const auto it = loaded.find(request);
    if (it != loaded.end())
        return it->second;
    const BookLoad load = loadBook(settings);
    if (!load.notice.isEmpty())
        std::fprintf(stderr, "tumblegrid-bot: %s\n", load.notice.toLocal8Bit().constData());
    // Failures are stored too, so each notice is printed once per request.
    loaded.emplace(request, load.book);
    return load.book;
}

} // namespace bot
