#include "app/controls.h"

#include "app/glyphs.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

TBitBtn::TBitBtn(QWidget *parent, Glyph glyph) : QPushButton(parent), m_glyph(glyph)
{
    if (glyph != Glyph::None) {
        setIcon(glyphIcon(glyph));
        setIconSize(QSize(16, 16));
    }
}

TMemo::TMemo(QWidget *parent, Kind kind) : QPlainTextEdit(parent), m_kind(kind)
{
    if (kind == Kind::OneLine) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(1);
        setTabChangesFocus(true);
    } else {
        setReadOnly(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(2);
    }
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        char16_t key = 13;
        if (onKeyPress)
            onKeyPress(this, key);
        if (m_kind == Kind::OneLine) {
            event->accept(); // Enter never breaks the line here
            return;
        }
    } else if (!event->text().isEmpty() && onKeyPress) {
        char16_t key = event->text().at(0).unicode();
        onKeyPress(this, key);
    }
    QPlainTextEdit::keyPressEvent(event);
}

TPanel::TPanel(QWidget *parent, bool border) : QFrame(parent)
{
    setAutoFillBackground(true);
    if (border) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }
}

void TPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}
