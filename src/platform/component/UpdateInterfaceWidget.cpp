/*
 * The scale starts at 1 with no design size set.
 */
#include "src/platform/component/UpdateInterfaceWidget.h"

UpdateInterfaceWidget::UpdateInterfaceWidget(QWidget* parent) : QWidget(parent) {}
