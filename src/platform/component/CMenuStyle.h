/*
 * Holds menu colours and sizes as plain values that getMenuStyle reads when called. The setters
 * neither signal nor restyle, so a menu shows a change only after a new string is fetched and set
 * on it.
 */
#pragma once
// The look of a QMenu as settings, turned into a style sheet at a scale by getMenuStyle.

#include <array>

#include <QColor>
#include <QObject>

class CMenuStyle : public QObject {
    Q_OBJECT
public:
    explicit CMenuStyle(QObject* parent = nullptr);

    void setMenuIsBorder(bool border) { mBorder = border; }
    void setMenuBorderColor(const QColor& color) { mBorderColor = color; }
    void setMenuFontSize(int size) { mFontSize = size; }
    int getMenuFontSize() const { return mFontSize; }
    // Left padding of an item in design pixels; the right padding is fixed in getMenuStyle.
    void setMenuPadding(int padding) { mPadding = padding; }
    void setItemSeparatorColor(const QColor& color) { mSeparator = color; }
    // Item background and text per state: normal, hovered, selected, disabled.
    void setItemBgColor(const QColor& normal, const QColor& hover, const QColor& selected,
                        const QColor& disabled) {
        // The order is the index used by getMenuStyle: entry 1 feeds the style sheet's "selected"
        // state, which is the hovered item, and entry 2 feeds "pressed".
        mItemBg = {normal, hover, selected, disabled};
    }
    // Must keep the same state order as the backgrounds, since both arrays are read with the same
    // indexes.
    void setItemTextColor(const QColor& normal, const QColor& hover, const QColor& selected,
                          const QColor& disabled) {
        mItemText = {normal, hover, selected, disabled};
    }

    QString getMenuStyle(double scale) const;

private:
    bool mBorder = true;
    QColor mBorderColor{0x29, 0x29, 0x29};
    int mFontSize = 12;
    int mPadding = 24;
    QColor mSeparator{0x2a, 0x2a, 0x2a};
    std::array<QColor, 4> mItemBg{QColor(0x1e, 0x1e, 0x1e), QColor(0x36, 0x36, 0x36),
                                  QColor(0x36, 0x36, 0x36), QColor(0x1e, 0x1e, 0x1e)};
    std::array<QColor, 4> mItemText{QColor(0x96, 0x96, 0x96), QColor(0xd9, 0xd9, 0xd9),
                                    QColor(0xd9, 0xd9, 0xd9), QColor(0x42, 0x42, 0x42)};
};
