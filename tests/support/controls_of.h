#pragma once
// A copy's controls as a player's tools see them: by object name, which is
// the name the window gives each one. Header-only, so that the fuzz targets
// and the benchmarks reach the controls the same way as the tests.
#include "app/control_table.h"
#include "app/controls.h"
#include "app/shape.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// The one child of window named objectName, as a T. A missing control, one of
// another kind, or two children of that name end the run naming it: a test
// must never go on with the wrong control.
template <class T>
T *control(const QObject &window, const char *objectName)
{
    const QList<QObject *> named = window.findChildren<QObject *>(QLatin1String(objectName));
    if (named.size() != 1)
        qFatal("No single control named %s: %lld found", objectName, static_cast<long long>(named.size()));
    T *found = qobject_cast<T *>(named.first());
    if (!found)
        qFatal("The control named %s is a %s", objectName, named.first()->metaObject()->className());
    return found;
}

// The board disc of a cell, row 1 at the top.
inline ShapeWidget *disc(const QObject &window, int column, int row)
{
    return control<ShapeWidget>(window, controls::discName(column, row).toLatin1().constData());
}

// The disc a column fills last: its top one.
inline ShapeWidget *topDisc(const QObject &window, int column)
{
    return disc(window, column, 1);
}

// The button above a column, 1 to 8.
inline GlyphButton *columnButton(const QObject &window, int column)
{
    return control<GlyphButton>(window, ("ColumnButton" + QByteArray::number(column)).constData());
}
