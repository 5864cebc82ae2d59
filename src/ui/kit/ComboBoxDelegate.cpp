/*
 * Paints list items in a font looked up by the item's own text. paint sends each option through
 * itemOption, which returns it unchanged when no font is found or the font lacks the first
 * character, and otherwise sets family, weight and slant on a copy.
 */
#include "src/ui/kit/ComboBoxDelegate.h"

#include "src/base/text/ICharFont.h"
#include "src/ui/kit/KitServices.h"

ComboBoxDelegate::ComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QStyleOptionViewItem ComboBoxDelegate::itemOption(const QStyleOptionViewItem& option, const QString& text) const {
    QStyleOptionViewItem styled(option);
    const brevanti::ICharFont* font = KitServices::current().findFont(text.toStdString());
    if (!font || text.isEmpty()) return styled;
    // UTF-32 keeps a character outside the basic plane whole, where a single QChar would be half a
    // surrogate pair.
    const char32_t first = text.toUcs4().value(0);
    if (!font->HasChar(first)) return styled;
    styled.font.setFamily(QString::fromStdString(font->familyName));
    // The font list keeps CSS weights (400 regular, 700 bold), which QFont takes as they are.
    styled.font.setWeight(static_cast<QFont::Weight>(std::clamp(font->weight > 0 ? font->weight : 400, 1, 1000)));
    styled.font.setItalic(font->slant > 0);
    return styled;
}

void ComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, itemOption(option, index.data(Qt::DisplayRole).toString()), index);
}
