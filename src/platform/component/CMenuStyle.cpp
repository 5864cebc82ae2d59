/*
 * Builds one style sheet string from the stored settings, with lengths multiplied by the scale and
 * colours written as text. Nothing is applied here; the caller hands the result to its menu.
 */
#include "src/platform/component/CMenuStyle.h"

#include "src/platform/component/ComponentFunctions.h"

CMenuStyle::CMenuStyle(QObject* parent) : QObject(parent) {}

QString CMenuStyle::getMenuStyle(double scale) const {
    const auto px = [scale](int length) { return QString::number(scaledLength(length, scale)); };
    // The border width stays at one pixel at every scale.
    const QString border = mBorder ? QStringLiteral("1px solid %1").arg(colorTorgbString(mBorderColor, true))
                                   : QStringLiteral("none");
    // The first arg call fills %1 to %9 and the second the six left, %10 to %15, so the argument
    // order must follow the numbers. Several are reused: %6 is both the item's vertical padding
    // and the separator's side margin.
    return QStringLiteral(
               "QMenu {background:%1; border:%2; padding:%3px 0px; font-size:%4px;}"
               "QMenu::item {background:%1; color:%5; padding:%6px %7px %6px %8px;}"
               "QMenu::item:selected {background:%9; color:%10;}"
               "QMenu::item:pressed {background:%11; color:%12;}"
               "QMenu::item:disabled {background:%13; color:%14;}"
               "QMenu::separator {height:1px; background:%15; margin:%3px %6px;}"
               "QMenu::icon {padding-left:%6px;}")
        .arg(colorTorgbString(mItemBg[0], true), border, px(4), px(mFontSize),
             colorTorgbString(mItemText[0], true), px(6), px(24), px(mPadding),
             colorTorgbString(mItemBg[1], true))
        .arg(colorTorgbString(mItemText[1], true), colorTorgbString(mItemBg[2], true),
             colorTorgbString(mItemText[2], true), colorTorgbString(mItemBg[3], true),
             colorTorgbString(mItemText[3], true), colorTorgbString(mSeparator, true));
}
