/*
 * Gives the window's buttons, text boxes, panels and group boxes the key handling and painting
 * that plain Qt widgets lack. Text for a log passes through asOneLine, is appended, and is then
 * trimmed from the top. Keys typed in a text box go to its onKeyPress handler before the box acts
 * on them. The panel and group box paint their captions themselves from the palette, and an event
 * filter keeps the column accelerators out of edits.
 */
#include "app/controls.h"

#include "app/glyphs.h"

#include <QKeyEvent>
#include <QShortcutEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

GlyphButton::GlyphButton(QWidget *parent, Glyph glyph) : QPushButton(parent), m_glyph(glyph)
{
    if (glyph != Glyph::None) {
        setIcon(glyphIcon(glyph));
        setIconSize(QSize(16, 16));
    }
}

bool GlyphButton::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        // A hidden or disabled button still consumes the event, so the base class never gets to
        // press it. Ambiguous shortcuts do go to the base class.
        if (isVisible() && isEnabled())
            click();
        return true;
    }
    return QPushButton::event(event);
}

TextBox::TextBox(QWidget *parent, Kind kind) : QPlainTextEdit(parent), m_kind(kind)
{
    if (kind == Kind::OneLine) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(1);
        setTabChangesFocus(true);
    } else {
        setReadOnly(true);
        // A log is bounded whatever the peer sends, and keeps no undo history.
        setUndoRedoEnabled(false);
        setMaximumBlockCount(kMaxLines);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(2);
    }
}

QString TextBox::asOneLine(const QString &text)
{
    QString line = text;
    // Only carriage returns at the very end vanish: "a\nb\r" becomes "a b", but "a\r\n" ends in a
    // line feed, so both characters turn into spaces.
    while (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    for (QChar &c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

void TextBox::addLine(const QString &line)
{
    appendPlainText(asOneLine(line));
    if (m_kind != Kind::Log)
        return;
    // Long lines could still fill memory within the line bound: drop the
    // oldest lines until the text fits, keeping the newest line whole.
    QTextDocument *doc = document();
    if (doc->characterCount() <= kMaxCharacters)
        return;
    // One cut from the top, by positions: a cursor moved by blocks would lay out lines.
    int cut = 0;
    // Stops before the last block, so the newest line survives even when it alone exceeds the
    // bound. With lines of 600,000, 500,000 and 10 characters, the first pass moves the cut past
    // the first line; about 500,000 remain and the loop ends.
    for (QTextBlock block = doc->begin(); block.isValid() && block.next().isValid()
         && doc->characterCount() - cut > kMaxCharacters;
         block = block.next())
        cut = block.next().position();
    QTextCursor cursor(doc);
    // A new cursor is anchored at 0, so this selects everything before the cut.
    cursor.setPosition(cut, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        char16_t key = 13;
        // The handler runs before the base class, so it sees the text without this key's effect.
        // It may be unset, and calling an empty std::function throws.
        if (onKeyPress)
            onKeyPress(this, key);
        if (m_kind == Kind::OneLine) {
            event->accept(); // Enter never breaks the line here
            return;
        }
    } else if (!event->text().isEmpty() && onKeyPress) {
        // Keys that produce no text, such as the arrows, skip the handler.
        char16_t key = event->text().at(0).unicode();
        onKeyPress(this, key);
    }
    QPlainTextEdit::keyPressEvent(event);
}

CaptionPanel::CaptionPanel(QWidget *parent, bool border) : QFrame(parent)
{
    setAutoFillBackground(true);
    if (border) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }
}

void CaptionPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void CaptionPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

EtchedGroupBox::EtchedGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

QRect EtchedGroupBox::frameRect() const
{
    // The frame starts at half the title's height: with a 14 pixel font, at 7.
    const int top = fontMetrics().height() / 2;
    return QRect(0, top, width(), height() - top);
}

void EtchedGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = frameRect();
    // Shadow and highlight, one pixel apart: grey and white both stand out
    // from the navy window, as they do from a grey one.
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // drawRect paints one pixel beyond the given width. In a box 169 wide this rectangle covers 0
    // to 167 and the white one 1 to 168, so both fit.
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
    painter.setPen(Qt::white);
    painter.drawRect(frame.adjusted(1, 1, -1, -1));

    if (title().isEmpty())
        return;
    const QFontMetrics metrics = fontMetrics();
    const QRect titleRect(8, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    // Wipes out the frame lines behind the title before it is drawn.
    painter.fillRect(titleRect, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, title());
}

namespace {
class ColumnKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Returning true stops the key before the edit sees it. A column button's shortcut is
            // matched before the key press is delivered, so it still works.
            if ((key->modifiers() & Qt::AltModifier) && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_8)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void guardColumnKeys(QWidget *edit)
{
    // The edit is the guard's parent and deletes it.
    edit->installEventFilter(new ColumnKeyGuard(edit));
}
