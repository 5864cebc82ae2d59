#pragma once
// Base of every child effect of a title (base-info, colour layer, border, shadow, background): the
// operations through which the title's main effect drives its children, and typed access to the
// settings by their fixed index. An index out of range or a setting of another type logs one line
// and gives the type's neutral value; a setter changes nothing then.

#include <memory>
#include <string>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/effects/titles/TextChild/TextDrawContext.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class PluginOptions;
class TitleData;

class TextChildEffect : public Effect {
public:
    TextChildEffect(std::shared_ptr<Resource> resource, Effect* parent);
    TextChildEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextChildEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Children are drawn by the main effect, never by the effect chain.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    // Builds the settings from the option record of the item (may be null).
    virtual void InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal);
    virtual void UpdateAtTime(const TimeKey& time);
    virtual void Draw(TextDrawContext& context);
    virtual bool IsPositionChild() { return false; }
    virtual bool UsesTextColors() { return false; }
    virtual void ApplyTextColors(const TitleData& data, const std::string& imagePath);
    virtual bool IsActive() { return true; }
    virtual void SetActive(bool flag, const TimeKey& time);
    virtual bool AnswerQuery(const TimeKey& time);

    // The value of setting `index` at the time.
    template <typename T>
    T get_value(const TimeKey& time, int index) {
        auto typed = Typed<T>(index, "get_value out of range.");
        if (!typed) return Neutral<T>();
        return typed->GetValue(time);
    }
    template <typename T>
    void set_value(const T& value, const TimeKey& time, int index) {
        auto typed = Typed<T>(index, "set_value out of range.");
        if (!typed) return;
        typed->SetValue(time, T(value));
    }
    int SettingCount() const {
        return static_cast<int>(const_cast<TextChildEffect*>(this)->GetSettings().size());
    }

protected:
    // Appends a setting with its id, display name, empty description and flags.
    void AddNamedSetting(const std::shared_ptr<EffectSettingBase>& setting, const std::string& id,
                         const std::string& name);

private:
    template <typename T>
    std::shared_ptr<EffectSetting<T>> Typed(int index, const char* message) {
        const int count = SettingCount();
        if (index < 0 || index >= count) {
            LogAccess(index, count, message);
            return nullptr;
        }
        // A setting of another type counts as out of range: never reinterpret its value.
        auto typed = GetSetting<T>(static_cast<uint8_t>(index));
        if (!typed) LogAccess(index, count, message);
        return typed;
    }
    template <typename T>
    static T Neutral() {
        if constexpr (std::is_same_v<T, ValueKey>) {
            return ValueKey(0.0, 1e-9);
        } else {
            return T{};
        }
    }
    void LogAccess(int index, int count, const char* message) const;
};
