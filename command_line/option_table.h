#pragma once
// A program's command line read against a table of its options, one row an
// option, on QCommandLineParser. The game and the computer read theirs this
// way, so their help, their version line and their usage errors look alike.
// Qt Core only: the computer links no widget.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace command_line {

// What a command line comes to: run on, or print and exit.
struct Outcome {
    bool run = true;     // false: print and exit
    int exitCode = 0;    // 0 for --help and --version, 2 for a usage error
    QString standardOut; // what to print before exiting
    QString standardError;
};

// One option of a program's table. The rows named "help" and "version" are
// answered by the reader, before any other row is taken.
template <class Settings>
struct Option {
    const char *name;
    const char *shortName; // nullptr: none
    const char *valueName; // nullptr: a switch
    QString description;
    // Takes a set option's value into the settings taken so far (those of the
    // rows above it); an error message when it cannot. Empty for help and
    // version.
    using Take = std::function<QString(const QString &value, Settings &settings)>;
    Take take;
};

// The parser and what the program says of itself. The table's rows go in
// with add(), in the order the help lists them.
class Reader {
public:
    // `description`: the help's first paragraph.
    Reader(const QString &program, const QString &description);

    void add(const char *name, const char *shortName, const char *valueName, const QString &description);
    // An option that another part of the program reads later (the toolkit's
    // own, as "-platform xcb"): let through, kept out of the help. Single-dash
    // words are then read as long options, as the toolkit reads them.
    void letThrough(const char *name, bool takesValue);

    // Reads the arguments, the program's name first as argv has it. An outcome
    // when that ends the run: --help, --version, an unknown option, a missing
    // value or an argument that is no option.
    std::optional<Outcome> read(const QStringList &arguments);
    bool isSet(const char *name) const;
    QString value(const char *name) const;

    // "program: why", and where to read more; exit code 2.
    Outcome usageError(const QString &why) const;

private:
    QString m_program;
    QCommandLineParser m_parser;
};

// Reads `arguments` against `table` into `settings`, taking the rows in the
// table's order; a run goes on only when every set option was taken. When
// it does not, `settings` are left as Settings() makes them, nothing half taken.
template <class Settings>
Outcome readOptions(Reader &reader, const std::vector<Option<Settings>> &table, const QStringList &arguments,
                    Settings &settings)
{
    for (const Option<Settings> &row : table)
        reader.add(row.name, row.shortName, row.valueName, row.description);
    std::optional<Outcome> ended = reader.read(arguments);
    for (auto row = table.begin(); !ended && row != table.end(); ++row) {
        if (!row->take || !reader.isSet(row->name))
            continue;
        const QString error = row->take(row->valueName ? reader.value(row->name) : QString(), settings);
        if (!error.isEmpty())
            ended = reader.usageError(error);
    }
    if (!ended)
        return Outcome();
    settings = Settings();
    return *ended;
}

} // namespace command_line
