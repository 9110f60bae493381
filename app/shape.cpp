#include "app/shape.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {
const QColor kWinMarkColour(0xFF, 0xD7, 0x00); // gold
}

ShapeWidget::ShapeWidget(QWidget *parent, Kind kind) : QWidget(parent), m_kind(kind) {}

void ShapeWidget::setBrushColor(TColor color)
{
    if (m_brushColor != color) {
        m_brushColor = color;
        m_winMark = false;
        m_lastMoveMark = false;
        m_hintMark = false;
        update();
        emit lookChanged();
    }
}

void ShapeWidget::setWinMark(bool on)
{
    if (m_winMark != on) {
        m_winMark = on;
        update();
        emit lookChanged();
    }
}

void ShapeWidget::setLastMoveMark(bool on)
{
    if (m_lastMoveMark != on) {
        m_lastMoveMark = on;
        update();
        emit lookChanged();
    }
}

void ShapeWidget::setHintMark(bool on)
{
    if (m_hintMark != on) {
        m_hintMark = on;
        update();
        emit lookChanged();
    }
}

void ShapeWidget::setPlayerSymbols(bool on)
{
    if (m_playerSymbols != on) {
        m_playerSymbols = on;
        update();
    }
}

void ShapeWidget::setBrushStyle(BrushStyle style)
{
    m_brushStyle = style;
    update();
}

void ShapeWidget::setPenColor(TColor color)
{
    m_penColor = color;
    update();
}

void ShapeWidget::setPenStyle(PenStyle style)
{
    m_penStyle = style;
    update();
}

QRect ShapeWidget::figureRect() const
{
    if (m_kind != Kind::Circle)
        return rect();
    const int side = qMin(width(), height());
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void ShapeWidget::drawFigure(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, m_kind != Kind::Rectangle);
    QPen pen(toQColor(m_penColor));
    pen.setStyle(m_penStyle == PenStyle::Dash ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(QBrush(toQColor(m_brushColor),
                            m_brushStyle == BrushStyle::BDiagonal ? Qt::BDiagPattern : Qt::SolidPattern));

    QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_kind) {
    case Kind::Circle: {
        // A circle takes the smaller side and sits in the middle.
        const qreal side = qMin(area.width(), area.height());
        area = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        painter.drawEllipse(area);
        break;
    }
    case Kind::Ellipse:
        painter.drawEllipse(area);
        break;
    case Kind::Rectangle:
        painter.drawRect(QRect(0, 0, width() - 1, qMax(0, height() - 1)));
        break;
    }
}

void ShapeWidget::drawPlayerSymbol(QPainter &painter) const
{
    if (!m_playerSymbols || (m_brushColor != clBlack && m_brushColor != clRed))
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF figure = QRectF(figureRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal side = qMin(figure.width(), figure.height());
    const QPointF c = figure.center();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(Qt::white), qMax(1.5, side / 12), Qt::SolidLine, Qt::FlatCap));
    if (m_brushColor == clBlack) {
        const qreal half = side * 0.24;
        painter.drawRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half));
        return;
    }
    // The arms stop short of the middle, so the dot keeps its dark edge.
    for (const QPointF d : {QPointF(1, 1), QPointF(1, -1), QPointF(-1, 1), QPointF(-1, -1)})
        painter.drawLine(c + d * side * 0.1, c + d * side * 0.24);
}

// The marks take the middle square of the figure, sized by it, so that they
// scale with the disc.
void ShapeWidget::drawMarks(QPainter &painter) const
{
    if (!m_winMark && !m_lastMoveMark && !m_hintMark)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF figure = QRectF(figureRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal side = qMin(figure.width(), figure.height());
    const QPointF centre = figure.center();
    if (m_winMark) {
        // A bright band with a dark edge on each side shows on red and on black alike.
        const qreal band = qMax(2.0, side / 8);
        const qreal radius = side / 2 - band / 2 - 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), band + 2));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(kWinMarkColour, band));
        painter.drawEllipse(centre, radius, radius);
    }
    if (m_hintMark) {
        // Dashes of a bright band on a dark one: on white, red and black alike.
        const qreal band = qMax(2.0, side / 7);
        const qreal radius = side / 2 - band / 2 - 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), band + 2));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(QColor(0x00, 0xE0, 0xFF), band, Qt::DashLine, Qt::FlatCap));
        painter.drawEllipse(centre, radius, radius);
    }
    if (m_lastMoveMark) {
        const qreal radius = qMax(2.0, side / 8);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
        painter.setBrush(QColor(Qt::white));
        painter.drawEllipse(centre, radius, radius);
    }
}

void ShapeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A hatch lines up with the window, so only solid figures are copied.
    if (m_brushStyle != BrushStyle::Solid || m_kind == Kind::Rectangle) {
        drawFigure(painter);
        drawPlayerSymbol(painter);
        drawMarks(painter);
        if (hasFocus())
            drawFocus(painter);
        return;
    }
    // The 64 discs of the board come in a few looks (three colours, with or
    // without a mark): an antialiased ellipse costs far more than a copy, so
    // each look is drawn once and copied.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("ShapeWidget:%1:%2x%3:%4:%5:%6:%7:%8:%9")
                            .arg(int(m_kind))
                            .arg(width())
                            .arg(height())
                            .arg(m_brushColor)
                            .arg(m_penColor)
                            .arg(int(m_penStyle))
                            .arg(ratio)
                            .arg(int(m_hintMark) * 4 + int(m_winMark) * 2 + int(m_lastMoveMark))
                            .arg(int(m_playerSymbols));
    QPixmap figure;
    if (!QPixmapCache::find(key, &figure)) {
        figure = QPixmap((QSizeF(size()) * ratio).toSize());
        figure.setDevicePixelRatio(ratio);
        figure.fill(Qt::transparent);
        QPainter onFigure(&figure);
        drawFigure(onFigure);
        drawPlayerSymbol(onFigure);
        drawMarks(onFigure);
        onFigure.end();
        QPixmapCache::insert(key, figure);
    }
    painter.drawPixmap(0, 0, figure);
    if (hasFocus())
        drawFocus(painter);
}

void ShapeWidget::drawFocus(QPainter &painter) const
{
    // A dotted frame round the figure, as a focused button shows one.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QPen pen(QColor(Qt::white), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ShapeWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (onMouseDown)
        onMouseDown();
}

void ShapeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept(); // the press did the work; the release belongs to the figure too
}

void ShapeWidget::keyPressEvent(QKeyEvent *event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (press && onMouseDown && !event->isAutoRepeat()) {
        event->accept();
        onMouseDown();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShapeWidget::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void ShapeWidget::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}
