// The computer's opening book: its file read back entry for entry and in the
// mirror, damaged files refused whole, the positions it is grown over, the
// shipped book found and complete, and the computer answering from it over
// the wire where the book has the position.
#include "bot/book_file.h"
#include "bot/engine/book.h"
#include "bot/engine/book_builder.h"
#include "bot/engine/search.h"
#include "bot/options.h"
#include "bot/session.h"
#include "net/wire.h"
#include "support/peer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

using namespace tg;

namespace {

// Moves as a player names them: "4" drops into column 4, "b4" bombs it.
int parseMove(const QString &word)
{
    const bool bomb = word.startsWith(QLatin1Char('b'));
    const int column0 = word.mid(bomb ? 1 : 0).toInt() - 1;
    return bomb ? bombMove(column0) : dropMove(column0);
}

Position after(const QString &moves, bool bombless = false)
{
    Position p = Position::start(bombless);
    for (const QString &word : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int m = parseMove(word);
        if (!p.legal(m))
            qFatal("illegal move %s in %s", qPrintable(word), qPrintable(moves));
        p.play(m);
    }
    return p;
}

QByteArray bytesOf(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

constexpr int kHeader = 12, kEntry = 18;

// A small book of three entries, as bytes to damage.
QByteArray threeEntries()
{
    OpeningBook book;
    book.add(after(""), parseMove("4"));
    book.add(after("4"), parseMove("b4"));
    book.add(after("4 5", true), parseMove("5"));
    return bytesOf(book.serialize());
}

void putByte(QByteArray &a, int at, int value)
{
    a[at] = char(value);
}

void putU64(QByteArray &a, int at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        a[at + i] = char(v >> (8 * i));
}

std::shared_ptr<const OpeningBook> bookOf(const std::vector<std::pair<Position, int>> &entries)
{
    auto book = std::make_shared<OpeningBook>();
    for (const auto &[p, m] : entries)
        book->add(p, m);
    return book;
}

} // namespace

class OpeningBookTest : public QObject {
    Q_OBJECT
private slots:
    void aSavedBookReadsBackWithEachEntryAndItsMirrorImage_data();
    void aSavedBookReadsBackWithEachEntryAndItsMirrorImage();
    void theBombsInHandAndTheSideToMoveArePartOfTheKey();
    void aDamagedFileIsRefusedWholeAndLeavesNoBook_data();
    void aDamagedFileIsRefusedWholeAndLeavesNoBook();
    void theBookGrowsOverItsOwnMovesAndEveryReplyUpToTheLastPly_data();
    void theBookGrowsOverItsOwnMovesAndEveryReplyUpToTheLastPly();
    void theTopLevelsPlayTheBookMoveAndTheLowerOnesSearch_data();
    void theTopLevelsPlayTheBookMoveAndTheLowerOnesSearch();
    void theBookOptionsReachTheSettings_data();
    void theBookOptionsReachTheSettings();
    void aMissingOrDamagedBookMeansSearchingAndANotice_data();
    void aMissingOrDamagedBookMeansSearchingAndANotice();
    void theShippedBookIsFoundInTheBuildTreeAndCoversEveryPlyUpToFive();
    void theComputerAnswersFromItsBookOverTheWire_data();
    void theComputerAnswersFromItsBookOverTheWire();
    void theProgramTellsOfAMissingBookOnceOnStderrAndPlaysOn();
};

void OpeningBookTest::aSavedBookReadsBackWithEachEntryAndItsMirrorImage_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<bool>("bombless");
    QTest::addColumn<QString>("move");
    QTest::newRow("the empty board, bombs in hand") << "" << false << "3";
    QTest::newRow("the empty board of a bombless game") << "" << true << "6";
    QTest::newRow("off-centre discs, a drop to the left") << "2 3 3" << true << "1";
    QTest::newRow("a bomb in answer") << "7 7" << false << "b7";
    QTest::newRow("after a bomb was fired") << "1 2 b1 8" << false << "2";
    QTest::newRow("a bomb on an empty column after one") << "3 b3" << false << "b8";
    QTest::newRow("discs that are their own mirror") << "4 1 5 8" << true << "2";
}

void OpeningBookTest::aSavedBookReadsBackWithEachEntryAndItsMirrorImage()
{
    QFETCH(QString, moves);
    QFETCH(bool, bombless);
    QFETCH(QString, move);
    const Position p = after(moves, bombless);
    const int m = parseMove(move);
    OpeningBook written;
    written.add(after("4"), parseMove("5")); // neighbours in the file
    written.add(after("4 4 4", true), parseMove("3"));
    written.add(p, m);
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/book")).toStdString();
    std::string error;
    QVERIFY(written.save(path, &error));
    OpeningBook read;
    QVERIFY2(read.load(path, &error), error.c_str());
    QCOMPARE(read.size(), written.size());
    QCOMPARE(read.move(p), m);
    // The mirror image answers with the mirrored move, whichever of the two
    // was filed.
    // A position that is its own mirror keeps the move it was filed with.
    QCOMPARE(read.move(mirrored(p)), mirrored(p) == p ? m : mirroredMove(m));
    QCOMPARE(read.move(after("4")), parseMove("5"));
    QCOMPARE(read.move(after("5")), parseMove("4"));
    QCOMPARE(bytesOf(read.serialize()), bytesOf(written.serialize()));
}

void OpeningBookTest::theBombsInHandAndTheSideToMoveArePartOfTheKey()
{
    // The same discs, told apart only by the bombs left or the turn.
    OpeningBook book;
    const Position withBombs = after("4 5");
    book.add(withBombs, parseMove("b5"));
    QCOMPARE(book.move(withBombs), parseMove("b5"));
    QCOMPARE(book.move(after("4 5", true)), kNoMove);
    Position spent = withBombs;
    spent.bombs[1] = 2;
    QCOMPARE(book.move(spent), kNoMove);
    Position otherTurn = withBombs;
    otherTurn.side ^= 1;
    QCOMPARE(book.move(otherTurn), kNoMove);
    // A bomb on an empty column passes the turn: the discs are those of "4"
    // with player 1 to move, which the book does not have.
    QCOMPARE(book.move(after("4 b1 5")), kNoMove);
}

void OpeningBookTest::aDamagedFileIsRefusedWholeAndLeavesNoBook_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = threeEntries();
    const int last = kHeader + 2 * kEntry;
    QTest::newRow("an empty file") << QByteArray();
    QTest::newRow("a short header") << good.left(kHeader - 1);
    QTest::newRow("another file's magic") << QByteArray("\x89PNG\r\n\x1a\n").append(good.mid(8));
    QByteArray b = good;
    putByte(b, 4, 2);
    QTest::newRow("another format version") << b;
    b = good;
    putByte(b, 6, 1);
    QTest::newRow("a reserved byte set") << b;
    QTest::newRow("cut off in the last entry") << good.left(good.size() - 1);
    QTest::newRow("a byte too many") << QByteArray(good).append('\0');
    b = good;
    putByte(b, 8, 4);
    QTest::newRow("a count beyond the entries") << b;
    b = good;
    putByte(b, 8, 0xFF);
    putByte(b, 11, 0xFF);
    QTest::newRow("a count of four thousand million") << b;
    b = good;
    putU64(b, last, 1);
    putU64(b, last + 8, 1);
    QTest::newRow("two discs on one cell") << b;
    b = good;
    putU64(b, last, 0x4);
    QTest::newRow("a disc above an empty cell") << b;
    b = good;
    putByte(b, last + 16, 0x20);
    QTest::newRow("an unknown bit in the state byte") << b;
    b = good;
    // Bombs in hand are 0..3 in two bits; a book move that needs a bomb is
    // refused when the entry has none.
    putByte(b, last + 16, 0x00);
    putByte(b, last + 17, bombMove(3));
    QTest::newRow("a bomb without one in hand") << b;
    b = good;
    putByte(b, last + 17, 16);
    QTest::newRow("a move number beyond the bombs") << b;
    b = good;
    putU64(b, last, 0x00000000FF000000ULL);
    putU64(b, last + 8, 0);
    putByte(b, last + 17, dropMove(3));
    QTest::newRow("a drop into a full column") << b;
    b = good;
    b.replace(kHeader, kEntry, good.mid(kHeader + kEntry, kEntry));
    b.replace(kHeader + kEntry, kEntry, good.mid(kHeader, kEntry));
    QTest::newRow("entries out of order") << b;
    b = good;
    b.replace(kHeader + kEntry, kEntry, good.mid(kHeader, kEntry));
    QTest::newRow("an entry twice") << b;
    b = good;
    // The last entry is "4 5" of a bombless game, filed under its mirror
    // image's key, which is the smaller one.
    const Position larger = after("4 5", true);
    QVERIFY(bookKey(larger) < exactKey(larger));
    putU64(b, last, larger.disc[0]);
    putU64(b, last + 8, larger.disc[1]);
    putByte(b, last + 17, dropMove(3));
    QTest::newRow("an entry under the larger of its two keys") << b;
}

void OpeningBookTest::aDamagedFileIsRefusedWholeAndLeavesNoBook()
{
    QFETCH(QByteArray, bytes);
    OpeningBook book;
    book.add(after(""), parseMove("4")); // something for the refusal to clear
    std::string error;
    QVERIFY(!book.parse(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()), &error));
    QVERIFY(!error.empty());
    QVERIFY(book.empty());
    QCOMPARE(book.move(after("")), kNoMove);
    QCOMPARE(book.move(after("4")), kNoMove);

    QTemporaryDir dir;
    QFile file(dir.path() + QStringLiteral("/damaged"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    OpeningBook loaded;
    QVERIFY(!loaded.load(file.fileName().toStdString(), &error));
    QVERIFY(loaded.empty());
}

void OpeningBookTest::theBookGrowsOverItsOwnMovesAndEveryReplyUpToTheLastPly_data()
{
    // The book's own move is always the leftmost drop. Counted by hand, mirror
    // images once: ply 0 the empty board; ply 1 the first player's drops into
    // columns 1-4 (5-8 mirror them) and, with bombs, a bomb on an empty
    // column; ply 2 after "1" every drop, and with bombs a bomb on column 1
    // (back to an empty board) and one on an empty column.
    QTest::addColumn<bool>("bombless");
    QTest::addColumn<int>("maxPly");
    QTest::addColumn<int>("entries");
    QTest::newRow("bombless, the first move only") << true << 0 << 1;
    QTest::newRow("bombless, to ply 1") << true << 1 << 1 + 4;
    QTest::newRow("bombless, to ply 2") << true << 2 << 1 + 4 + 8;
    QTest::newRow("bombs, to ply 1") << false << 1 << 1 + 5;
    QTest::newRow("bombs, to ply 2") << false << 2 << 1 + 5 + 10;
}

void OpeningBookTest::theBookGrowsOverItsOwnMovesAndEveryReplyUpToTheLastPly()
{
    QFETCH(bool, bombless);
    QFETCH(int, maxPly);
    QFETCH(int, entries);
    OpeningBook book;
    std::set<BookKey> asked;
    auto leftmost = [&](const std::vector<Position> &positions) {
        std::vector<int> moves;
        for (const Position &p : positions) {
            [&] { QVERIFY2(asked.insert(bookKey(p)).second, "a position was asked for twice"); }();
            moves.push_back(dropMove(lowestBit(p.playable()) / 8));
        }
        return moves;
    };
    growBook(book, Position::start(bombless), maxPly, leftmost);
    QCOMPARE(int(book.size()), entries);
    QCOMPARE(int(asked.size()), entries);
    QCOMPARE(book.move(after("", bombless)), parseMove("1"));
    if (maxPly >= 1)
        QCOMPARE(book.move(after("7", bombless)), parseMove("8")); // column 2 was asked for, mirrored
    if (maxPly >= 2) {
        QCOMPARE(book.move(after("1 8", bombless)), parseMove("1"));
        QCOMPARE(book.move(after("2 1", bombless)), kNoMove); // not the book's first move
        if (!bombless) {
            QVERIFY(book.move(after("1 b1")) != kNoMove);
            QVERIFY(book.move(after("1 b6")) != kNoMove);
        }
    }
    QCOMPARE(book.move(after("1 8 1", bombless)), kNoMove); // beyond the last ply

    // Grown again, it asks for nothing it has.
    growBook(book, Position::start(bombless), maxPly, [](const std::vector<Position> &positions) {
        [&] { QCOMPARE(int(positions.size()), 0); }();
        return std::vector<int>(positions.size(), kNoMove);
    });
    QCOMPARE(int(book.size()), entries);
}

void OpeningBookTest::theTopLevelsPlayTheBookMoveAndTheLowerOnesSearch_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("fromBook");
    for (int level = 1; level <= kTopLevel; ++level)
        QTest::newRow(qPrintable(QStringLiteral("level %1").arg(level))) << level << (level >= kBookLevel);
}

void OpeningBookTest::theTopLevelsPlayTheBookMoveAndTheLowerOnesSearch()
{
    QFETCH(int, level);
    QFETCH(bool, fromBook);
    // Player 2 wins at once in column 1; the book says to bomb column 2
    // instead. Only a player that reads the book fires; any that searches or
    // drops a plain disc never does.
    const Position p = after("1 2 1 2 1 2", false);
    const int bookMove = parseMove("b2");
    LevelPlayer player(level, 600000, 5, 12); // a search would not end within the test
    player.setBook(bookOf({{p, bookMove}}));
    QElapsedTimer clock;
    clock.start();
    const SearchResult r = player.choose(p);
    if (fromBook)
        QCOMPARE(r.move, bookMove);
    else
        QVERIFY(r.move != bookMove);
    QVERIFY(clock.elapsed() < 60000);
    // Where the book has no entry, the top level searches as before.
    if (level == kTopLevel) {
        const Position winNow = after("1 2 1 2 1 2 3", false);
        QCOMPARE(player.choose(winNow).move, parseMove("2"));
    }
}

void OpeningBookTest::theBookOptionsReachTheSettings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: it runs
    QTest::addColumn<bool>("useBook");
    QTest::addColumn<QString>("bookFile");
    QTest::newRow("the shipped book by default") << QStringList{"--listen"} << -1 << true << "";
    QTest::newRow("no book") << QStringList{"--listen", "--no-book"} << -1 << false << "";
    QTest::newRow("a book of one's own") << QStringList{"--listen", "--book", "my.tgbook"} << -1 << true << "my.tgbook";
    QTest::newRow("both at once") << QStringList{"--listen", "--no-book", "--book", "my.tgbook"} << 2 << true << "";
    QTest::newRow("a book without a name") << QStringList{"--listen", "--book", ""} << 2 << true << "";
    QTest::newRow("a book without its argument") << QStringList{"--listen", "--book"} << 2 << true << "";
}

void OpeningBookTest::theBookOptionsReachTheSettings()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, useBook);
    QFETCH(QString, bookFile);
    arguments.prepend(QStringLiteral("tumblegrid-bot"));
    const bot::CommandLine line = bot::parseCommandLine(arguments);
    QCOMPARE(line.run ? -1 : line.exitCode, exitCode);
    if (line.run) {
        QCOMPARE(line.settings.useBook, useBook);
        QCOMPARE(line.settings.bookFile, bookFile);
    } else {
        QVERIFY2(line.standardError.startsWith(QLatin1String("tumblegrid-bot: ")), qPrintable(line.standardError));
    }
    const QString help = bot::parseCommandLine({QStringLiteral("tumblegrid-bot"), QStringLiteral("--help")}).standardOut;
    QVERIFY(help.contains(QLatin1String("--no-book")));
    QVERIFY(help.contains(QLatin1String("--book <FILE>")));
    QVERIFY(help.contains(QLatin1String("opening book")));
}

void OpeningBookTest::aMissingOrDamagedBookMeansSearchingAndANotice_data()
{
    QTest::addColumn<QString>("file"); // "good", "damaged", "missing", "none" (--no-book)
    QTest::addColumn<bool>("hasBook");
    QTest::addColumn<QString>("notice");
    QTest::newRow("a good book") << "good" << true << "";
    QTest::newRow("a damaged book") << "damaged" << false << "is not usable (the size does not match the entry count); searching every move instead";
    QTest::newRow("a missing book") << "missing" << false << "is not usable (cannot open ";
    QTest::newRow("no book asked for") << "none" << false << "";
}

void OpeningBookTest::aMissingOrDamagedBookMeansSearchingAndANotice()
{
    QFETCH(QString, file);
    QFETCH(bool, hasBook);
    QFETCH(QString, notice);
    QTemporaryDir dir;
    bot::Settings settings;
    settings.bookFile = dir.path() + QStringLiteral("/openings.tgbook");
    settings.useBook = file != QLatin1String("none");
    if (file == QLatin1String("none"))
        settings.bookFile.clear();
    if (file == QLatin1String("good") || file == QLatin1String("damaged")) {
        QFile out(settings.bookFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = threeEntries();
        out.write(file == QLatin1String("good") ? bytes : bytes.left(bytes.size() - 5));
    }
    const bot::BookLoad load = bot::loadBook(settings);
    QCOMPARE(bool(load.book), hasBook);
    if (hasBook)
        QCOMPARE(load.book->move(after("4")), parseMove("b4"));
    if (notice.isEmpty())
        QCOMPARE(load.notice, QString());
    else {
        QVERIFY2(load.notice.contains(notice), qPrintable(load.notice));
        QVERIFY2(load.notice.contains(settings.bookFile), qPrintable(load.notice));
    }
}

void OpeningBookTest::theShippedBookIsFoundInTheBuildTreeAndCoversEveryPlyUpToFive()
{
    // This test runs from the build tree, whose share/ folder holds the book.
    const bot::BookLoad load = bot::loadBook(bot::Settings());
    QVERIFY2(load.notice.isEmpty(), qPrintable(load.notice));
    QVERIFY(load.book);
    // Grown again over its own moves, it needs nothing new: every position
    // the computer meets up to ply 5, its first three moves, has its move.
    for (const bool bombless : {true, false}) {
        OpeningBook copy = *load.book;
        std::size_t missing = 0;
        growBook(copy, Position::start(bombless), 5, [&](const std::vector<Position> &positions) {
            missing += positions.size();
            return std::vector<int>(positions.size(), kNoMove);
        });
        QCOMPARE(missing, std::size_t(0));
    }
    QVERIFY(load.book->move(Position::start(true)) != kNoMove);
    QVERIFY(load.book->move(Position::start(false)) != kNoMove);
}

void OpeningBookTest::theComputerAnswersFromItsBookOverTheWire_data()
{
    QTest::addColumn<QString>("filed");   // the position the book holds, after player 2's first move
    QTest::addColumn<QString>("answer");  // its move there
    QTest::addColumn<QByteArray>("sent"); // what the computer sends after the peer's drop into column 4
    QTest::newRow("a drop, filed as played") << "4" << "8" << QByteArray("8:8,1[redraw|Show\r");
    QTest::newRow("a drop, filed as its mirror") << "5" << "1" << QByteArray("8:8,1[redraw|Show\r");
    QTest::newRow("a bomb") << "4" << "b4" << QByteArray("Bomb:4\r");
}

void OpeningBookTest::theComputerAnswersFromItsBookOverTheWire()
{
    QFETCH(QString, filed);
    QFETCH(QString, answer);
    QFETCH(QByteArray, sent);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/odd.tgbook");
    OpeningBook book;
    book.add(after(filed), parseMove(answer));
    std::string error;
    QVERIFY(book.save(path.toStdString(), &error));

    bot::Settings s;
    s.listen = true;
    s.port = QStringLiteral("0");
    s.level = kTopLevel;
    s.thinkMs = 600000; // only a book move comes in time
    s.seed = 3;
    s.quiet = true;
    s.bookFile = path;
    bot::Session computer(s);
    QVERIFY(computer.start());
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(computer.listeningPort()));
    QVERIFY(peer.waitFor("VER\r"));
    peer.send(wire::handshakeAnswer().toLatin1());
    QVERIFY(peer.waitFor("Chat<Computer> "));
    peer.received.clear();
    peer.send("4:8,2[redraw|Show\r");
    QVERIFY(peer.waitFor(sent));
    QCOMPARE(peer.received, sent);
}

void OpeningBookTest::theProgramTellsOfAMissingBookOnceOnStderrAndPlaysOn()
{
    // Two programs, each told of a book that is not there, play two games.
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/gone.tgbook");
    QProcess listener, joiner;
    listener.start(QStringLiteral(TUMBLEGRID_BOT_PROGRAM),
                   {"--listen", "--port", "0", "--think", "10", "--seed", "1", "--book", missing});
    QVERIFY(listener.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(listener.canReadLine(), 5000);
    const QString first = QString::fromLatin1(listener.readLine()).trimmed();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^listening on port (\\d+) ")).match(first);
    QVERIFY2(m.hasMatch(), qPrintable(first));
    joiner.start(QStringLiteral(TUMBLEGRID_BOT_PROGRAM), {"--connect", "127.0.0.1", "--port", m.captured(1), "--think",
                                                          "10", "--rematch", "--seed", "2", "--book", missing});
    QVERIFY(joiner.waitForStarted());
    QByteArray listened;
    QTRY_VERIFY_WITH_TIMEOUT((listened += listener.readAll()).contains("game 2: "), 60000);
    joiner.terminate();
    QVERIFY(joiner.waitForFinished());
    listener.terminate();
    QVERIFY(listener.waitForFinished());
    const QByteArray notice = "tumblegrid-bot: the opening book " + missing.toLocal8Bit() + " is not usable";
    for (QProcess *program : {&listener, &joiner}) {
        const QByteArray err = program->readAllStandardError();
        QCOMPARE(err.count(notice), 1);
        QCOMPARE(err.count('\n'), 1);
    }
}

QTEST_GUILESS_MAIN(OpeningBookTest)
#include "tst_opening_book.moc"
