#pragma once

// Window helpers: committing the value being typed, fading, and resizing a
// window around one of its views.

#include <QSize>

class QWidget;

namespace QKWindowCategories {

// Commits any editing in view (or, without a view, in the whole window of
// window): an open cell editor gives its value to the model and closes, and the
// view (or the window) takes the focus, so a value being typed is committed.
void forceEndEditingForView(QWidget *window, QWidget *view);

// Sets the window's opacity from a percentage, clamped to 0..100.
void fadeTo(QWidget *window, int percent);

// Resizes the window so that view gets size: the window grows by the difference,
// its top edge stays; when centring, its horizontal centre stays too.
void setFrameSoViewHasSizeCenterHorizontalPostion(QWidget *window, QWidget *view, const QSize &size, bool center);

}  // namespace QKWindowCategories
