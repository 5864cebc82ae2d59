#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"

#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "src/model/effectmodel/Attribute/TitlePattern.h"

// The keyframed members the effects use, built once here so that every operation of each of them
// is compiled whether or not an effect calls it yet.
template class SimpleDynamicSetting<int>;
template class LinearDynamicSetting<int>;
template class SimpleDynamicSetting<Angle>;
template class LinearDynamicSetting<Angle>;
template class SimpleDynamicSetting<PairF>;
template class LinearDynamicSetting<PairF>;
template class SimpleDynamicSetting<ValueKey>;
template class LinearDynamicSetting<ValueKey>;
template class SimpleDynamicSetting<TitleColor>;
template class SimpleDynamicSetting<bool>;
template class SimpleDynamicSetting<PixPos>;
template class LinearDynamicSetting<PixPos>;
template class SimpleDynamicSetting<ColorValue>;
template class LinearDynamicSetting<ColorValue>;
template class SimpleDynamicSetting<ColorValuePair>;
template class LinearDynamicSetting<ColorValuePair>;
template class EffectSetting<TitlePattern>;
