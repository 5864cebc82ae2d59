#include "ui/FontCombox.h"

#include "ui/ComboBoxDelegate.h"

FontCombox::FontCombox(QWidget* parent) : CComBox(parent), mDelegate(new ComboBoxDelegate(this)) {
    setItemDelegate(mDelegate);
}
