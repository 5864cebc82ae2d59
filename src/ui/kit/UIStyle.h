/*
 * Declares the store of named styles and the methods that put them on controls. setUiStyle saves
 * both names and reloads the list; the create and set methods then look up a style in that list
 * and pass a copy to a private apply method. A control made before the first load finds no styles,
 * so setUiStyle has to come first if controls are to get theme values.
 */
#pragma once
// The process-wide theme: the theme name, the interface language and the parsed style file of
// the theme (a compiled-in JSON resource). Factories make library controls with the language and
// a named style; apply operations restyle existing controls. A later theme change does not
// restyle controls made before it.

#include <map>
#include <mutex>

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include "src/ui/kit/ControlAttr.h"
#include "src/ui/kit/ControlBaseStyles.h"
#include "src/foundation/utils/CSingleton.h"

class CBaseButton;
class CCheckBox;
class CProgressBar;
class CSplitLine;
class CTextButton;
class CTextLabel;
class CTextSvgButton;
class PSlider;
class QMenu;
class QWidget;

class UIStyle : public QObject, public CSingleton<UIStyle> {
    Q_OBJECT
public:
    UIStyle();

    // Reloads the style file even when only the language differs.
    void setUiStyle(const QString& theme, const QString& language);
    // Reads the file for the current theme name again and replaces the whole list.
    void loadStyle();
    QList<ControlBaseStyles> parseStyleJson(const QByteArray& content) const;

    QString getThemeName() const;
    QString getLanguage() const;
    QList<ControlBaseStyles> getStyleList() const;
    ControlAttr getControlAttr(const QString& controlBase, const QString& styleName) const;
    QList<StyleAttr> getStyleAttrs(const QString& controlBase, const QString& styleName) const;
    // Expects the exact name used in the JSON, including case and spaces.
    int getAttrId(const QString& name) const;

    // The out pointers of the factories are written without a null check, so each must point to a
    // valid variable.
    void createCheckBox(QWidget* parent, CCheckBox** out, const QString& styleName, const QString& text,
                        int checkType);
    void createProgressBar(QWidget* parent, CProgressBar** out, const QSize& size, const QString& styleName);
    void createSplitLine(QWidget* parent, CSplitLine** out, int splitType, bool flag,
                         const QString& styleName);
    void createTextLabel(QWidget* parent, CTextLabel** out, const QString& text, const QString& styleName);
    void createTextSvgButton(QWidget* parent, CTextSvgButton** out, const QString& text,
                             const QString& svgPrefix, bool flag, const QString& styleName);
    void createTextButton(QWidget* parent, CTextButton** out, const QString& text, const QString& second,
                          const QString& styleName);
    void createMenu(QMenu** out, double scale, const QString& styleName);
    void createPSlider(QWidget* parent, PSlider** out, const QString& styleName);

    void setButtonStyle(CBaseButton* button, const QString& styleName);
    void setTextLabelStyle(CTextLabel* label, const QString& styleName);
    // Takes a QWidget, so the caller is responsible for passing a widget on which a menu style
    // sheet makes sense.
    void setMenuStyle(QWidget* menu, double scale, const QString& styleName);
    void setPSliderStyle(PSlider* slider, const QString& styleName);
    void setBackground(QWidget* widget, const QString& styleName, bool plain);
    void updateMenuCheckIcon(QWidget* menu);

signals:
    void uiStyleReLoad();
    void upControlStyle(QString baseName, ControlAttr attr);

private:
    // The apply methods expect a non-null control; the public set methods check for null before
    // calling them.
    void applyButton(CBaseButton* button, const ControlAttr& attr) const;
    void applyCheckBox(CCheckBox* box, const ControlAttr& attr) const;
    void applyProgressBar(CProgressBar* bar, const ControlAttr& attr) const;
    void applySplitLine(CSplitLine* line, const ControlAttr& attr) const;
    void applyTextLabel(CTextLabel* label, const ControlAttr& attr) const;
    void applyMenu(QWidget* menu, double scale, const ControlAttr& attr) const;
    void applyPSlider(PSlider* slider, const ControlAttr& attr) const;

    // The mutex is not recursive, so code that holds it must not call the locking getters.
    mutable std::mutex mMutex;  // theme, language and list: set on the loading thread, read on the GUI thread
    // Used by loadStyle when it is called before setUiStyle.
    QString mTheme = QStringLiteral("Dark");
    QString mLanguage = QStringLiteral("en");
    // Replaced as a whole by loadStyle, never edited in place.
    QList<ControlBaseStyles> mStyles;
    // Filled in the constructor and constant from then on, so it is not covered by the mutex.
    std::map<QString, int> mAttrIds;
};
