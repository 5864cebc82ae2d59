/*
 * Parents the delegate to the combo box, so both are destroyed together.
 */
#include "src/ui/kit/FontCombox.h"

#include "src/ui/kit/ComboBoxDelegate.h"

FontCombox::FontCombox(QWidget* parent) : CComBox(parent), mDelegate(new ComboBoxDelegate(this)) {
    setItemDelegate(mDelegate);
}
