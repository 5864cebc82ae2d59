/*
 * Loads a theme's JSON file into nested lists and turns named styles into setter calls on
 * controls. setUiStyle stores the names and calls loadStyle, which parses the resource and swaps
 * the result in under mMutex. The create and set methods fetch a copy of a style by control base
 * and style name, then pass it to the matching apply method, which maps each attribute name to an
 * id and checks the value's shape before using it. The apply methods therefore run without the
 * lock, and an attribute that is missing or has the wrong shape leaves the control's current
 * setting alone.
 */
#include "src/ui/kit/UIStyle.h"

#include <QFile>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include "src/platform/component/CBaseButton.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CMenuStyle.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/component/PSlider.h"
#include "src/ui/kit/StyleAttrId.h"
#include "src/foundation/utils/Logging.h"

namespace {

// An attribute's id is its position here plus one: "Background" is 1 and "MenuTextColor" is 32.
// The order has to agree with the Attr constants used in the switches below, so inserting or
// moving a name shifts the ids after it. The spelling, case and spaces are matched exactly against
// the JSON keys, so correcting a name here would stop the attribute from being found.
const char* const kAttrNames[] = {
    "Background",      "isBackTrans",      "IsBorder",        "BorderColor",      "bordeIsrRound",
    "ControlType",     "textColor",        "fontBold",        "fontSize",         "popBorderColor",
    "popSelectColor",  "scrollHandColor",  "scrollHandWidth", "ScrollHandHeight", "ScrollHandRadius",
    "scrollBgColor",   "scrollIsVertical", "scrollWidth",     "scrollMinLen",     "CustToolTipColor",
    "SysToolTipColor", "processColor",     "ScaleColor",      "Gradient Color",   "IsGradient",
    "SubPage Color",   "AddPage Color",    "Color Key",       "MenuPadding",      "SeparatorColor",
    "MenuBgColor",     "MenuTextColor"};

// Text that is not a colour name or code gives an invalid QColor, not an error.
QColor colorOf(const QVariant& value) {
    return QColor(value.toString());
}

// Going through text accepts both the JSON number 12 and the string "12". Text that is not a whole
// number, such as "12px" or "12.5", gives 0.
int numberOf(const QVariant& value) {
    return value.toString().toInt(nullptr, 10);
}

// A string counts as false when it is empty, "0" or "false"; other text is true.
bool flagOf(const QVariant& value) {
    return value.toBool();
}

// The array elements of an attribute when it has exactly count of them (any count for count < 0).
bool hasElements(const StyleAttr& attr, int count) {
    // parseStyleJson fills either the scalar or the elements, so a valid scalar means this is no
    // array. The exact count is what lets callers read fixed positions through element() without a
    // further range check.
    if (attr.value.isValid()) return false;
    return count < 0 ? !attr.subValues.isEmpty() : attr.subValues.size() == count;
}

// The index must be in range, so hasElements has to be checked first. An element that only holds
// its place has an invalid value and yields an invalid colour.
QColor element(const StyleAttr& attr, int index) {
    return colorOf(attr.subValues.at(index).value);
}

}  // namespace

// The map is filled here and not changed afterwards, which is why getAttrId can read it without
// taking mMutex.
UIStyle::UIStyle() {
    int id = 1;
    for (const char* name : kAttrNames) mAttrIds.emplace(QString::fromLatin1(name), id++);
}

void UIStyle::setUiStyle(const QString& theme, const QString& language) {
    {
        // The lock is confined to this block because loadStyle calls getThemeName, which takes the
        // same non-recursive mutex; holding it across the call would deadlock.
        std::lock_guard<std::mutex> lock(mMutex);
        mTheme = theme;
        mLanguage = language;
    }
    loadStyle();
}

// Each failure path leaves parsed empty, and that empty list still replaces mStyles. A theme that
// cannot be loaded thus clears the previous theme's styles instead of keeping them. For the theme
// "Dark" the resource is style_Dark.json.
void UIStyle::loadStyle() {
    const QString resource = QStringLiteral(":/StyleJson/style_%1.json").arg(getThemeName());
    QList<ControlBaseStyles> parsed;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_WARN("Theme style file %s cannot be opened; controls stay unstyled",
                 resource.toUtf8().constData());
    } else {
        const QByteArray content = file.readAll();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(content, &error);
        // This first parse serves the log message; parseStyleJson parses again and would return an
        // empty list for the same input without saying why.
        if (content.isEmpty() || error.error != QJsonParseError::NoError || !document.isArray()) {
            LOG_WARN("Theme style file %s is not a JSON array (%s); controls stay unstyled",
                     resource.toUtf8().constData(),
                     content.isEmpty() ? "empty" : error.errorString().toUtf8().constData());
        } else {
            parsed = parseStyleJson(content);
        }
    }
    // Reading and parsing are finished before the lock is taken, so readers on other threads wait
    // only for the assignment.
    std::lock_guard<std::mutex> lock(mMutex);
    mStyles = parsed;
}

// Builds the tree of control bases, their styles and the styles' attributes without touching
// members, so it needs no lock. Entries of the wrong type are skipped, and absent keys become
// empty names or empty lists rather than errors.
QList<ControlBaseStyles> UIStyle::parseStyleJson(const QByteArray& content) const {
    QList<ControlBaseStyles> list;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return list;
    for (const QJsonValue& entryValue : document.array()) {
        if (!entryValue.isObject()) continue;
        const QJsonObject entry = entryValue.toObject();
        ControlBaseStyles base;
        base.controlBase = entry.value(QLatin1String("ControlBase")).toString();
        for (const QJsonValue& styleValue : entry.value(QLatin1String("ControlStyles")).toArray()) {
            if (!styleValue.isObject()) continue;
            const QJsonObject styleObject = styleValue.toObject();
            ControlAttr style;
            style.styleName = styleObject.value(QLatin1String("styleName")).toString();
            const QJsonObject attrs = styleObject.value(QLatin1String("styleAttrs")).toObject();
            // QJsonObject iterates in key order, not in the order of the file, so the apply
            // methods must not depend on how attributes are arranged in the JSON.
            for (auto it = attrs.begin(); it != attrs.end(); ++it) {
                StyleAttr attr;
                attr.name = it.key();
                if (it.value().isArray()) {
                    for (const QJsonValue& element : it.value().toArray()) {
                        // An element that is not an object with a member still holds its place,
                        // with an empty key and an invalid value, so later elements keep their positions.
                        StyleSubValue sub;
                        const QJsonObject object = element.toObject();
                        if (!object.isEmpty()) {
                            // Only the first member of the object is used; further members are
                            // dropped.
                            sub.key = object.begin().key();
                            sub.value = object.begin().value().toVariant();
                        }
                        attr.subValues.append(sub);
                    }
                } else if (!it.value().isObject() && !it.value().isNull()) {
                    attr.value = it.value().toVariant();
                }
                // An attribute that is null or an object is still listed, but with no value and no
                // elements, so the validity and count checks in the apply methods pass over it.
                style.attrs.append(attr);
            }
            base.styles.append(style);
        }
        list.append(base);
    }
    return list;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread sets a
// new theme. getLanguage and getStyleList work the same way.
QString UIStyle::getThemeName() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mTheme;
}

QString UIStyle::getLanguage() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLanguage;
}

QList<ControlBaseStyles> UIStyle::getStyleList() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStyles;
}

// The break leaves only the inner loop. If a control base occurs twice in the file and both
// entries hold the style, the later entry wins; within one entry the first match wins. A style
// that is not found gives a ControlAttr without attributes, on which the apply loops do nothing.
ControlAttr UIStyle::getControlAttr(const QString& controlBase, const QString& styleName) const {
    std::lock_guard<std::mutex> lock(mMutex);
    ControlAttr result;
    for (const ControlBaseStyles& base : mStyles) {
        if (base.controlBase != controlBase) continue;
        for (const ControlAttr& style : base.styles) {
            if (style.styleName == styleName) {
                result = style;
                break;
            }
        }
    }
    return result;
}

// Unlike getControlAttr, this stops at the first entry for the control base, even when the style
// is not in it, so a second entry for the same base is not searched.
QList<StyleAttr> UIStyle::getStyleAttrs(const QString& controlBase, const QString& styleName) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const ControlBaseStyles& base : mStyles) {
        if (base.controlBase != controlBase) continue;
        for (const ControlAttr& style : base.styles) {
            if (style.styleName == styleName) return style.attrs;
        }
        return {};
    }
    return {};
}

// Names outside the table give AttrUnknown, which the apply methods ignore, so a style file may
// hold extra attributes.
int UIStyle::getAttrId(const QString& name) const {
    const auto it = mAttrIds.find(name);
    return it == mAttrIds.end() ? AttrUnknown : it->second;
}

// The factories share one pattern: construct, publish the pointer through out, set the language
// where the control takes one, then apply the style. With an empty styleName the check box keeps
// its own default look. A "ControlType" attribute in the style is applied after construction and
// so overrides checkType.
void UIStyle::createCheckBox(QWidget* parent, CCheckBox** out, const QString& styleName, const QString& text,
                             int checkType) {
    auto* box = new CCheckBox(parent, text, checkType);
    *out = box;
    box->setLangKey(getLanguage());
    if (!styleName.isEmpty()) applyCheckBox(box, getControlAttr(QStringLiteral("CCheckBox"), styleName));
}

void UIStyle::createProgressBar(QWidget* parent, CProgressBar** out, const QSize& size,
                                const QString& styleName) {
    auto* bar = new CProgressBar(parent);
    *out = bar;
    bar->initSize(size.width(), size.height());
    // The control base in the style file is "ProcessBar", not the class name; a lookup under
    // "CProgressBar" would use a different key.
    if (!styleName.isEmpty()) applyProgressBar(bar, getControlAttr(QStringLiteral("ProcessBar"), styleName));
}

void UIStyle::createSplitLine(QWidget* parent, CSplitLine** out, int splitType, bool flag,
                              const QString& styleName) {
    auto* line = new CSplitLine(parent, splitType, flag);
    *out = line;
    if (!styleName.isEmpty()) applySplitLine(line, getControlAttr(QStringLiteral("CSplitLine"), styleName));
}

void UIStyle::createTextLabel(QWidget* parent, CTextLabel** out, const QString& text,
                              const QString& styleName) {
    auto* label = new CTextLabel(parent, text, QString(), QStringLiteral("en"));
    *out = label;
    label->setLangKey(getLanguage());
    if (!styleName.isEmpty()) applyTextLabel(label, getControlAttr(QStringLiteral("CTextLabel"), styleName));
}

void UIStyle::createTextSvgButton(QWidget* parent, CTextSvgButton** out, const QString& text,
                                  const QString& svgPrefix, bool flag, const QString& styleName) {
    auto* button = new CTextSvgButton(parent, svgPrefix, text, flag);
    *out = button;
    button->setBtnLangKey(getLanguage());
    // Text buttons and SVG buttons share the "CBaseButton" styles, so a change to one of those
    // styles reaches both kinds.
    if (!styleName.isEmpty()) applyButton(button, getControlAttr(QStringLiteral("CBaseButton"), styleName));
}

void UIStyle::createTextButton(QWidget* parent, CTextButton** out, const QString& text, const QString& second,
                               const QString& styleName) {
    auto* button = new CTextButton(parent, text, second);
    *out = button;
    button->setBtnLangKey(getLanguage());
    button->setBtnBorder(3);
    if (!styleName.isEmpty()) applyButton(button, getControlAttr(QStringLiteral("CBaseButton"), styleName));
    button->initHeight(24);
}

// The menu is created without a parent, so the caller has to delete it or give it one. An empty
// styleName is not skipped here: the menu still gets the style sheet that CMenuStyle produces
// without any attributes from the theme.
void UIStyle::createMenu(QMenu** out, double scale, const QString& styleName) {
    auto* menu = new QMenu();
    *out = menu;
    applyMenu(menu, scale, getControlAttr(QStringLiteral("QMenu"), styleName));
}

void UIStyle::createPSlider(QWidget* parent, PSlider** out, const QString& styleName) {
    // The style is looked up before construction because the orientation is passed to the
    // constructor. applyPSlider does not handle this attribute, so setPSliderStyle does not turn
    // an existing slider. Without the attribute the slider is horizontal.
    const ControlAttr attr = getControlAttr(QStringLiteral("PSlider"), styleName);
    Qt::Orientation orientation = Qt::Horizontal;
    for (const StyleAttr& a : attr.attrs) {
        if (getAttrId(a.name) == AttrScrollIsVertical) {
            if (a.value.isValid() && a.value.toBool()) orientation = Qt::Vertical;
            break;
        }
    }
    auto* slider = new PSlider(orientation, parent);
    *out = slider;
    if (!styleName.isEmpty()) applyPSlider(slider, attr);
}

// An empty styleName is still looked up here, and applyButton refreshes the button even if no
// attribute is found; setTextLabelStyle instead returns without touching the label.
void UIStyle::setButtonStyle(CBaseButton* button, const QString& styleName) {
    if (button) applyButton(button, getControlAttr(QStringLiteral("CBaseButton"), styleName));
}

void UIStyle::setTextLabelStyle(CTextLabel* label, const QString& styleName) {
    if (label && !styleName.isEmpty())
        applyTextLabel(label, getControlAttr(QStringLiteral("CTextLabel"), styleName));
}

// The scale is worked into the style sheet text and the font, so this has to be called again when
// the scale changes.
void UIStyle::setMenuStyle(QWidget* menu, double scale, const QString& styleName) {
    if (menu) applyMenu(menu, scale, getControlAttr(QStringLiteral("QMenu"), styleName));
}

void UIStyle::setPSliderStyle(PSlider* slider, const QString& styleName) {
    if (slider) applyPSlider(slider, getControlAttr(QStringLiteral("PSlider"), styleName));
}

void UIStyle::setBackground(QWidget* widget, const QString& styleName, bool plain) {
    if (!widget) return;
    // An empty name falls back to the "Base" style of "MainWindow".
    const QString name = styleName.isEmpty() ? QStringLiteral("Base") : styleName;
    for (const StyleAttr& attr : getStyleAttrs(QStringLiteral("MainWindow"), name)) {
        if (attr.name != QLatin1String("Background")) continue;
        const QString text = attr.value.toString();
        // An array-valued background has no scalar and reads as empty text, so it is skipped and
        // the widget keeps its present style sheet.
        if (text.isEmpty()) continue;
        // setStyleSheet replaces the widget's whole sheet, so rules set earlier on the same widget
        // are lost. With "#202020" the plain form is "background:#202020" and the other wraps it
        // in a QWidget rule.
        widget->setStyleSheet(plain ? QStringLiteral("background:%1").arg(text)
                                    : QStringLiteral("QWidget {background:%1}").arg(text));
    }
}

// The check mark is an ordinary action icon, so this must run again after a checked state changes.
// Any other icon on an unchecked action is removed. Only the menu's own actions are visited, not
// those inside its submenus.
void UIStyle::updateMenuCheckIcon(QWidget* menu) {
    if (!menu) return;
    const QIcon check(QStringLiteral(":/res/png/checkE.png"));
    for (QAction* action : menu->actions()) action->setIcon(action->isChecked() ? check : QIcon());
}

// Colours are taken by position, so the order of the array elements in the JSON matters while
// their keys do not. Restyling is additive: an attribute the new style lacks keeps the value from
// the style before it. The state refresh at the end runs once, after all attributes are in place.
void UIStyle::applyButton(CBaseButton* button, const ControlAttr& attr) const {
    for (const StyleAttr& a : attr.attrs) {
        switch (getAttrId(a.name)) {
            case AttrBackground:
                if (hasElements(a, 4))
                    button->setBtnBgColor(element(a, 0), element(a, 1), element(a, 2), element(a, 3), false);
                break;
            case AttrIsBackTrans:
                if (a.value.isValid()) button->setBtnBgTrans(flagOf(a.value), false);
                break;
            case AttrIsBorder:
                if (a.value.isValid()) button->setBtnIsBorder(flagOf(a.value), false);
                break;
            case AttrBorderColor:
                if (a.value.isValid()) button->setBtnBorderColor(colorOf(a.value), false);
                break;
            case AttrTextColor:
                if (hasElements(a, 4))
                    button->setBtnTextColor(element(a, 0), element(a, 1), element(a, 2), element(a, 3),
                                            false);
                break;
            case AttrFontSize:
                if (a.value.isValid()) button->setBtnFontSize(numberOf(a.value), false);
                break;
            case AttrCustToolTipColor:
                if (hasElements(a, 4))
                    button->setCToolTipColor(element(a, 0), element(a, 1), element(a, 2), element(a, 3));
                break;
            case AttrSysToolTipColor:
                // This tool tip setter takes two colours where the one above takes four; an array
                // of another length is ignored as a whole, not applied in part.
                if (hasElements(a, 2)) button->setToolTipColor(element(a, 0), element(a, 1));
                break;
            default:
                break;
        }
    }
    button->upCBaseButtonState();
}

void UIStyle::applyCheckBox(CCheckBox* box, const ControlAttr& attr) const {
    for (const StyleAttr& a : attr.attrs) {
        switch (getAttrId(a.name)) {
            case AttrControlType:
                if (a.value.isValid()) box->setCheckType(numberOf(a.value), false);
                break;
            case AttrTextColor:
                // A check box takes two text colours, while a button takes four under the same
                // attribute name, so one style cannot serve both kinds.
                if (hasElements(a, 2)) box->setTextColor(element(a, 0), element(a, 1), false);
                break;
            case AttrFontBold:
                if (a.value.isValid()) box->setTextFontBlod(flagOf(a.value), false);
                break;
            case AttrFontSize:
                if (a.value.isValid()) box->setFontSize(numberOf(a.value), false);
                break;
            default:
                break;
        }
    }
    // repaint() draws at once, whereas update() in applyTextLabel only schedules a paint.
    box->repaint();
}

void UIStyle::applyProgressBar(CProgressBar* bar, const ControlAttr& attr) const {
    for (const StyleAttr& a : attr.attrs) {
        const int id = getAttrId(a.name);
        // Here the background is a single colour; the four-element array that buttons expect would
        // be ignored.
        if (id == AttrBackground && a.value.isValid()) bar->setProgressBgColor(colorOf(a.value));
        if (id == AttrProcessColor && hasElements(a, 2)) bar->setProBarColor(element(a, 0), element(a, 1));
    }
    bar->upUiStyle();
}

void UIStyle::applySplitLine(CSplitLine* line, const ControlAttr& attr) const {
    for (const StyleAttr& a : attr.attrs) {
        // A count of -1 accepts one or more colours, which are passed on in array order. A scalar
        // or an empty array leaves the line's colours unchanged.
        if (getAttrId(a.name) != AttrBackground || !hasElements(a, -1)) continue;
        QList<QColor> colors;
        for (int i = 0; i < a.subValues.size(); ++i) colors.append(element(a, i));
        line->setSplitColors(colors);
    }
}

void UIStyle::applyTextLabel(CTextLabel* label, const ControlAttr& attr) const {
    for (const StyleAttr& a : attr.attrs) {
        switch (getAttrId(a.name)) {
            case AttrBackground:
                if (a.value.isValid()) label->setTextBgColor(colorOf(a.value));
                break;
            case AttrIsBackTrans:
                if (a.value.isValid()) label->setTextBgTrans(flagOf(a.value));
                break;
            case AttrBorderIsRound:
                // The attribute is only an on/off flag; the radius of 4 is fixed here and cannot
                // be set from the theme.
                if (a.value.isValid()) label->setTextRadius(flagOf(a.value), 4);
                break;
            case AttrTextColor:
                if (hasElements(a, 2)) label->setTextColor(element(a, 0), element(a, 1));
                break;
            case AttrFontBold:
                if (a.value.isValid()) label->setTextBold(flagOf(a.value));
                break;
            case AttrFontSize:
                if (a.value.isValid()) label->setTextSize(numberOf(a.value));
                break;
            default:
                break;
        }
    }
    label->update();
}

void UIStyle::applyMenu(QWidget* menu, double scale, const ControlAttr& attr) const {
    // This object only collects values and renders them to text. The menu keeps the resulting
    // string rather than the object, so it can be released at the end.
    auto* style = new CMenuStyle();
    for (const StyleAttr& a : attr.attrs) {
        switch (getAttrId(a.name)) {
            case AttrIsBorder:
                if (a.value.isValid()) style->setMenuIsBorder(flagOf(a.value));
                break;
            case AttrBorderColor:
                if (a.value.isValid()) style->setMenuBorderColor(colorOf(a.value));
                break;
            case AttrFontSize:
                if (a.value.isValid()) {
                    style->setMenuFontSize(numberOf(a.value));
                    // The font family depends on the language at this moment, so a later language
                    // change needs another call. The menu's font is left alone when the style has
                    // no font size.
                    QFont font(fontFamily(getLanguage()));
                    // QFont needs a pixel size above zero, so a small scale that shortens the
                    // length to 0 is raised to 1.
                    font.setPixelSize(std::max(1, scaledLength(style->getMenuFontSize(), scale)));
                    menu->setFont(font);
                }
                break;
            case AttrMenuPadding:
                if (a.value.isValid()) style->setMenuPadding(numberOf(a.value));
                break;
            case AttrSeparatorColor:
                if (a.value.isValid()) style->setItemSeparatorColor(colorOf(a.value));
                break;
            case AttrMenuBgColor:
                if (hasElements(a, 4))
                    style->setItemBgColor(element(a, 0), element(a, 1), element(a, 2), element(a, 3));
                break;
            case AttrMenuTextColor:
                if (hasElements(a, 4))
                    style->setItemTextColor(element(a, 0), element(a, 1), element(a, 2), element(a, 3));
                break;
            default:
                break;
        }
    }
    menu->setStyleSheet(style->getMenuStyle(scale));
    // deleteLater() frees the object once control returns to the event loop of this thread.
    style->deleteLater();
}

void UIStyle::applyPSlider(PSlider* slider, const ControlAttr& attr) const {
    for (const StyleAttr& a : attr.attrs) {
        switch (getAttrId(a.name)) {
            case AttrBackground:
                if (a.value.isValid()) slider->setBackColor(colorOf(a.value));
                break;
            case AttrBorderColor:
                if (a.value.isValid()) slider->setBorderColor(colorOf(a.value));
                break;
            case AttrScrollHandColor:
                if (hasElements(a, 4))
                    slider->setHandColor(element(a, 0), element(a, 1), element(a, 2), element(a, 3));
                break;
            case AttrScrollHandWidth:
                // numberOf gives 0 both for a real zero and for unreadable text; either way the
                // handle keeps its current width. The height below follows the same rule.
                if (a.value.isValid() && numberOf(a.value) != 0)
                    slider->setSliderHandWidth(numberOf(a.value));
                break;
            case AttrScrollHandHeight:
                if (a.value.isValid() && numberOf(a.value) != 0)
                    slider->setSliderHandHeight(numberOf(a.value));
                break;
            case AttrScrollHandRadius:
                // The handle radius is read as a flag, not as a length, so every non-zero number
                // has the same effect.
                if (a.value.isValid()) slider->setSliderHandRadius(flagOf(a.value));
                break;
            case AttrScrollWidth:
                if (a.value.isValid()) slider->setSliderH(numberOf(a.value));
                break;
            case AttrSubPageColor:
                if (hasElements(a, 2)) slider->setSubPageColor(element(a, 0), element(a, 1));
                break;
            case AttrAddPageColor:
                if (a.value.isValid()) slider->setAddPageColor(colorOf(a.value));
                break;
            default:
                break;
        }
    }
    slider->updateState();
}
