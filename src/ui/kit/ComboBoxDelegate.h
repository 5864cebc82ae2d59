#pragma once
// Draws each font name of the font combo box in the font it names, unless that font cannot draw
// the name's first character (then the item keeps the list's normal font).

#include <QStyledItemDelegate>

class ComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ComboBoxDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The option an item is painted with.
    QStyleOptionViewItem itemOption(const QStyleOptionViewItem& option, const QString& text) const;
};
