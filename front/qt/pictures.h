// The pictures of Image controls, drawn in code with QPainter so that they stay crisp at any
// scale: a start picture and rounded icon buttons with a glyph and a word.
#pragma once

#include <QRectF>
#include <QString>
#include <string_view>

class QPainter;

namespace front {

/// Draws the picture `name` ("welcome", "order", "promo", "compare", "exit", "back",
/// "progress") into `area` (logical pixels). An icon button shows `word` under its glyph (its
/// accelerator letter underlined), or its own word ("Order", "More", "Compare", "Exit", "Back",
/// "Progress") when `word` is empty. `hovered` lightens it a
/// little to show that it can be clicked; a disabled picture is drawn faded. An unknown name
/// draws a plain frame with the name.
void drawPicture(QPainter& painter, const QRectF& area, std::string_view name, bool enabled,
                 bool hovered, const QString& word = {});

/// Whether `name` is one of the pictures above.
bool knownPicture(std::string_view name);

/// The word picture `name` shows of its own ("Start" on the start picture, an icon button's
/// word); an unknown picture's name.
QString pictureWord(std::string_view name);

} // namespace front
