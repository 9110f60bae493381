/*
 * Builds a QCommandLineParser option by option, then turns a parsed command line into an Outcome
 * that ends the run, or nullopt to go on. Options must be added before read(), and isSet() and
 * value() answer from what it parsed. Nothing here prints or exits: the text and exit code travel
 * back in the Outcome.
 */
#include "command_line/option_table.h"

#ifndef TUMBLEGRID_VERSION
#error "the build passes the project version as TUMBLEGRID_VERSION"
#endif

namespace command_line {

Reader::Reader(const QString &program, const QString &description) : m_program(program)
{
    m_parser.setApplicationDescription(description);
}

void Reader::add(const char *name, const char *shortName, const char *valueName, const QString &description)
{
    QStringList names;
    if (shortName)
        names << QString::fromLatin1(shortName);
    names << QString::fromLatin1(name);
    m_parser.addOption(QCommandLineOption(names, description, valueName ? QString::fromLatin1(valueName) : QString()));
}

void Reader::letThrough(const char *name, bool takesValue)
{
    // The mode holds for the whole parser: "-ab" then means one option named ab, no longer the
    // switches a and b.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption option(QString::fromLatin1(name));
    if (takesValue)
        option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.addOption(option);
}

std::optional<Outcome> Reader::read(const QStringList &arguments)
{
    // Checked before help, so an unknown option beside --help still ends in exit code 2.
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    Outcome ended;
    ended.run = false;
    if (isSet("help")) {
        // Qt names the program by the path it was started as, and only once
        // an application object exists.
        const QString text = m_parser.helpText();
        // Qt's own usage line is cut up to its line break, which stays to end the new one.
        ended.standardOut = QStringLiteral("Usage: ") + m_program + QStringLiteral(" [options]") +
                            text.mid(text.indexOf(QLatin1Char('\n')));
        return ended;
    }
    if (isSet("version")) {
        ended.standardOut = m_program + QStringLiteral(" " TUMBLEGRID_VERSION "\n");
        return ended;
    }
    // Tested after help and version, so "--help stray" prints the help and exits with 0.
    if (!m_parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '") + m_parser.positionalArguments().first() +
                          QLatin1Char('\''));
    return std::nullopt;
}

bool Reader::isSet(const char *name) const
{
    return m_parser.isSet(QString::fromLatin1(name));
}

QString Reader::value(const char *name) const
{
    // For an option given twice, Qt returns the last value.
    return m_parser.value(QString::fromLatin1(name));
}

Outcome Reader::usageError(const QString &why) const
{
    Outcome error;
    error.run = false;
    error.exitCode = 2;
    error.standardError = m_program + QStringLiteral(": ") + why + QStringLiteral("\nTry '") + m_program +
                          QStringLiteral(" --help' for more information.\n");
    return error;
}

} // namespace command_line
