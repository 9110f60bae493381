#pragma once
// The few control kinds the window needs beyond plain Qt widgets.
#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

// A push button with a glyph beside its caption.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    enum class Glyph { None, All, Yes, Ok, Cancel, Stats };
    GlyphButton(QWidget *parent, Glyph glyph);
    Glyph glyph() const { return m_glyph; }

protected:
    // An accelerator presses the button at once, as a click does: a second
    // key a moment later finds the button already hidden by the first.
    bool event(QEvent *event) override;

private:
    Glyph m_glyph;
};

// A text box: multi-line and read-only with a vertical scroll bar (logs, chat),
// or one line where Enter does not break the line (points line, chat input).
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Kind { Log, OneLine };
    TextBox(QWidget *parent, Kind kind);

    // Raised for every character key before the box handles it; Enter is 13.
    std::function<void(QObject *sender, char16_t &key)> onKeyPress;

    // What a log keeps: the newest lines, within both bounds, oldest dropped first.
    static constexpr int kMaxLines = 3000;
    static constexpr int kMaxCharacters = 1'000'000;

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    // Appends exactly one line. The text may come from the peer: no character
    // in it starts another line. Carriage returns at the end (the win line
    // keeps its own) show as nothing, every other control character as a space.
    void addLine(const QString &line);
    static QString asOneLine(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Kind m_kind;
};

// A panel: a filled rectangle with an optional centred caption.
class CaptionPanel : public QFrame {
    Q_OBJECT
public:
    explicit CaptionPanel(QWidget *parent, bool border);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};

// A classic etched group box: a frame whose top line runs
// through the middle of the title, light enough to show on a dark window.
class EtchedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    EtchedGroupBox(const QString &title, QWidget *parent);
    // The outer edge of the frame lines; controls inside lie within it.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Alt+1 ... Alt+8 belong to the column buttons; in an edit they never type a
// digit, so with the buttons hidden they do nothing.
void guardColumnKeys(QWidget *edit);
