/*
 * Measures text in its scaled font and divides by the scale, because initWidth is given design
 * pixels. A null widget is ignored, and a scale not above zero counts as 1.
 */
#include "src/ui/kit/KitFunctions.h"

#include <cmath>

#include <QFontMetricsF>

#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"

void fitTextLabel(CTextLabel* label, int margin) {
    if (!label) return;
    const double scale = label->getScale() > 0 ? label->getScale() : 1.0;
    const double text = QFontMetricsF(label->textFont()).horizontalAdvance(label->getText()) / scale;
    // At scale 1.5 a text 150 pixels wide measures 100; with a margin of 8 the label gets 100 + 16
    // + 4 = 120.
    label->initWidth(static_cast<int>(std::ceil(text)) + 2 * margin + 4);
}

void fitTextButton(CTextButton* button, int padding) {
    if (!button) return;
    const double scale = button->getScale() > 0 ? button->getScale() : 1.0;
    QFont font(fontFamily(button->getBtnLangKey()));
    font.setPixelSize(std::max(1, static_cast<int>(button->getBtnFontSize() * scale)));
    const double text = QFontMetricsF(font).horizontalAdvance(button->getText()) / scale;
    button->initWidth(static_cast<int>(std::ceil(text)) + 2 * padding + 4);
}
