#pragma once
// The few control kinds the window needs beyond plain Qt widgets.
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

// A push button with a glyph beside its caption.
class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    enum class Glyph { None, All, Yes, Ok, Cancel, Stats };
    TBitBtn(QWidget *parent, Glyph glyph);
    Glyph glyph() const { return m_glyph; }

private:
    Glyph m_glyph;
};

// A memo: multi-line and read-only with a vertical scroll bar (logs, chat),
// or one line where Enter does not break the line (points line, chat input).
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Kind { Log, OneLine };
    TMemo(QWidget *parent, Kind kind);

    // Raised for every character key before the memo handles it; Enter is 13.
    std::function<void(QObject *sender, char16_t &key)> onKeyPress;

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    // One line: only a line feed starts a new line; a carriage return (the
    // win line keeps its own) shows as nothing.
    void addLine(const QString &line) { appendPlainText(QString(line).remove(QLatin1Char('\r'))); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Kind m_kind;
};

// A panel: a filled rectangle with an optional centred caption.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent, bool border);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};
