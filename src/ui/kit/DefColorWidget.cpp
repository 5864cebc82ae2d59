/*
 * Shows a scrolling grid of ninety preset colours above a strip of recent ones and reports the
 * colour of a clicked swatch. The constructor builds the buttons, and layoutPanel places them
 * after each resize or scale change, reading the size of every button as it goes. Pointer moves
 * over preset swatches travel through eventFilter to mSwatchPanel as its hover position. The
 * recent colours are read once, in the constructor, so later changes to that list do not show in
 * an existing widget.
 */
#include "src/ui/kit/DefColorWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ColorButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/ui/kit/GradColorWidget.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/KitServices.h"
#include "src/ui/kit/UIStyle.h"

QList<QColor> DefColorWidget::defaultColors() {
    static const int table[90][3] = {
        {255, 255, 255}, {0, 0, 0},       {51, 51, 51},    {85, 85, 85},    {127, 127, 127}, {170, 170, 170},
        {215, 215, 215}, {255, 205, 210}, {254, 138, 128}, {254, 82, 82},   {255, 24, 55},   {255, 0, 0},
        {183, 28, 28},   {255, 217, 198}, {255, 177, 140}, {255, 137, 32},  {255, 113, 0},   {171, 74, 55},
        {249, 243, 196}, {255, 245, 137}, {255, 222, 0},   {255, 191, 23},  {255, 168, 0},   {171, 116, 51},
        {255, 217, 232}, {255, 170, 193}, {255, 97, 157},  {255, 40, 127},  {254, 0, 255},   {144, 30, 75},
        {231, 226, 255}, {197, 196, 255}, {142, 128, 229}, {136, 99, 255},  {144, 85, 255},  {66, 54, 154},
        {183, 220, 246}, {142, 194, 249}, {70, 157, 243},  {4, 123, 255},   {0, 35, 255},    {45, 80, 148},
        {192, 241, 245}, {149, 231, 237}, {97, 219, 228},  {0, 205, 229},   {0, 169, 205},   {0, 111, 135},
        {185, 245, 202}, {105, 240, 174}, {0, 230, 118},   {52, 238, 78},   {0, 255, 75},    {24, 137, 62},
        {233, 234, 200}, {195, 207, 71},  {137, 159, 35},  {90, 133, 29},   {81, 121, 51},   {60, 92, 55},
        {218, 209, 207}, {179, 166, 161}, {135, 119, 109}, {119, 97, 82},   {106, 90, 79},   {74, 66, 56},
        {240, 210, 205}, {237, 198, 93},  {167, 79, 89},   {241, 193, 150}, {221, 151, 117}, {187, 125, 85},
        {233, 215, 164}, {237, 198, 93},  {201, 175, 98},  {191, 195, 126}, {136, 155, 115}, {80, 111, 89},
        {112, 161, 156}, {0, 147, 136},   {39, 126, 115},  {144, 194, 205}, {112, 189, 194}, {23, 126, 158},
        {164, 189, 210}, {106, 143, 192}, {70, 87, 115},   {205, 183, 200}, {169, 147, 169}, {126, 82, 108}};
    QList<QColor> colours;
    // The grid is filled in table order, so moving an entry moves its swatch.
    for (const auto& c : table) colours.append(QColor(c[0], c[1], c[2], 255));
    return colours;
}

DefColorWidget::DefColorWidget(QWidget* parent) : UpdateInterfaceWidget(parent), mDefaultColors(defaultColors()) {
    KitServices& services = KitServices::current();
    mScrollArea = new CScrollArea(this, false);
    mScrollArea->setFrameShape(QFrame::NoFrame);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScrollArea->setStyleSheet(QStringLiteral("CScrollArea {background-color:rgb(62,62,62);}"));
    // Made without a parent, because setWidget below hands it to the scroll area.
    mSwatchPanel = new GradColorWidget();
    mSwatchPanel->setStyleSheet(QStringLiteral("GradColorWidget {background-color:rgb(62,62,62);}"));
    mScrollArea->setWidget(mSwatchPanel);
    for (const QColor& colour : mDefaultColors) {
        ColorButton* button = makeSwatch(mSwatchPanel, colour);
        // The pointer over a swatch lights the canvas under it.
        button->setMouseTracking(true);
        // Without tracking, Qt would send moves only while a mouse button is held. The recent
        // swatches get neither tracking nor this filter, so they do not light the panel.
        button->installEventFilter(this);
        mDefaultButtons.append(button);
    }
    UIStyle::getInstance()->createTextLabel(this, &mRecentLabel, tr("Recent Color"), QString());
    mRecentLabel->initHeight(20, 8);
    fitTextLabel(mRecentLabel, 8);
    mRecentPanel = new QWidget(this);
    mRecentPanel->setStyleSheet(QStringLiteral("QWidget {background : rgb(0,0,0)}"));
    // Asks Qt to paint the style sheet background of this plain widget.
    mRecentPanel->setAttribute(Qt::WA_StyledBackground, true);
    for (const QColor& colour : services.getRecentColors()) mRecentButtons.append(makeSwatch(mRecentPanel, colour));
    mScrollArea->verticalScrollBar()->setStyleSheet(
        services.getScrollBarStyleSheet(4, 30, QStringLiteral("rgb(32,32,32)")));
}

ColorButton* DefColorWidget::makeSwatch(QWidget* parent, const QColor& colour) {
    auto* button = new ColorButton(parent);
    button->setTitleFlatColor(colour);
    // Sizes are given in design units; updateUI later scales the buttons, and layoutPanel reads
    // the resulting widths.
    button->initSize(38, 28);
    button->setBtnBgTrans(true, true);
    connect(button, &CBaseButton::clicked, this, &DefColorWidget::onColorBtnClick);
    return button;
}

bool DefColorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (auto* button = qobject_cast<ColorButton*>(watched)) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The event position is relative to the button, and adding the button's own position
            // makes it relative to the swatch panel: a button at (49, 29) with the pointer at (5,
            // 6) gives (54, 35). The event is then passed on, so the button still reacts to it.
            onBtnMove(button->pos() + pos);
        }
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

void DefColorWidget::onColorBtnClick() {
    // One slot serves all swatches and finds the clicked one through sender(). Called other than
    // by a signal, the cast gives null and nothing is reported.
    if (auto* button = qobject_cast<ColorButton*>(sender())) emit sendColorWidgetSelect(button->getTitleFlatColor());
}

void DefColorWidget::onBtnMove(QPoint pos) {
    mSwatchPanel->setHover(pos);
}

void DefColorWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutPanel();
}

void DefColorWidget::layoutPanel() {
    const double s = mScale;
    const int w = width();
    const int h = height();
    // The gap is cut to whole pixels: scale 1.5 still gives 1, and a scale below 1 gives 0.
    const int gap = static_cast<int>(s);
    // Half of what nine swatches and the eight gaps between them leave over: at scale 1 and width
    // 370 that is (370 - 342 - 8) / 2 = 10.
    const int margin = static_cast<int>((w - 38 * 9 * s - 8 * gap) * 0.5);
    mScrollArea->setGeometry(0, 0, w, h);
    QScrollBar* bar = mScrollArea->verticalScrollBar();
    // The scroll position is kept and put back at the end, since switching the bar off and
    // resizing the panel can move it.
    const int remembered = bar->value();
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int areaW = mScrollArea->width();
    int x = margin;
    int y = 0;
    int bottom = static_cast<int>(20 * s);
    for (ColorButton* button : mDefaultButtons) {
        // With that margin of 10 and swatches of 38 by 28, the ninth ends at 10 + 9 * 39 = 361 and
        // fits in 370, while the tenth would need 400 and starts a new row. Ninety swatches make
        // ten rows, and bottom becomes 10 * 29 = 290.
        if (x + button->width() + gap > areaW) {
            y += button->height() + gap;
            x = margin;
        }
        button->move(x, y);
        x += button->width() + gap;
        bottom = y + button->height() + gap;
    }
    mSwatchPanel->setGeometry(0, 0, areaW, bottom);
    // The clip rectangle leaves out the margin on both sides, so in the same example it runs from
    // x 10 for 350 pixels.
    mSwatchPanel->setClipRect(QRect(margin, 0, areaW - 2 * margin, bottom));
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bar->setValue(remembered);
    // The label and the strip are placed in this widget and not in the scroll area, so they stay
    // put while the grid scrolls. In the example the label starts at y 294.
    mRecentLabel->move(margin, static_cast<int>(4 * s + bottom));
    mRecentPanel->setGeometry(static_cast<int>(margin - s), mRecentLabel->y() + mRecentLabel->height(),
                              static_cast<int>(areaW - 2 * margin + s), static_cast<int>(30 * s));
    int rx = gap;
    for (ColorButton* button : mRecentButtons) {
        // Centres a swatch 28 units high in the strip of 30, which leaves 1 pixel above it at
        // scale 1. This row does not wrap, so swatches past the strip's right edge are cut off.
        button->move(rx, static_cast<int>((mRecentPanel->height() - 28 * s) * 0.5));
        rx += button->width() + gap;
    }
    // The scroll area covers the whole widget, so both must lie above it to be seen.
    mRecentLabel->raise();
    mRecentPanel->raise();
}

void DefColorWidget::paintEvent(QPaintEvent* /*event*/) {
    const double s = mScale;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // Needed for the widget's own style sheet background, since this paintEvent replaces the
    // default one.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    QPen pen(QColor(222, 222, 222));
    pen.setWidthF(s);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.drawRoundedRect(QRect(static_cast<int>(4 * s), static_cast<int>(4 * s), static_cast<int>(width() - 8 * s),
                                  static_cast<int>(height() - 8 * s)),
                            4 * s, 4 * s, Qt::AbsoluteSize);
}

void DefColorWidget::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    KitServices& services = KitServices::current();
    // Both bar sizes are cut to whole pixels: scale 1.25 passes 5 and 37.
    mScrollArea->verticalScrollBar()->setStyleSheet(services.getScrollBarStyleSheet(
        static_cast<int>(4 * mScale), static_cast<int>(30 * mScale), QStringLiteral("rgb(32,32,32)")));
    for (ColorButton* button : mDefaultButtons) button->updateUI(mScale);
    for (ColorButton* button : mRecentButtons) button->updateUI(mScale);
    mSwatchPanel->setScale(mScale);
    mSwatchPanel->update();
    mRecentLabel->updateUI(mScale);
    // A new scale need not change this widget's own size, so no resize event can be relied on. The
    // layout runs last, because it reads the button and label sizes set just above.
    layoutPanel();
}
