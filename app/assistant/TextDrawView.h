#pragma once
// The text of an assistant message: cut into spans (plain text, web and mail
// addresses, phone numbers, emoticon codes), measured and drawn character by
// character, wrapped into lines; blue spans and emoticons react to taps.
// Measuring and drawing take every character's width from one function, so
// drawing breaks lines exactly where measuring did. Main thread only.

#include "app/assistant/ShowNote.h"
#include "platform/device/MessageComposer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TextDrawViewDelegate {
public:
    virtual ~TextDrawViewDelegate() = default;
    // The kind of the tapped span (an emoticon, 4), before its animation.
    virtual void viewNoteClick(std::uint32_t noteType) = 0;
};

class TextDrawView : public ui::View {
public:
    static constexpr double kLineHeight = 20;
    static constexpr double kMeasureWidth = 200;
    static constexpr double kFontSize = 14;
    static constexpr double kFrameSeconds = 0.3;
    static constexpr double kFadeSeconds = 0.5;

    // The four values one measurement fills; each measurement has its own.
    struct MeasureState {
        double m_width { 0 };      // current line
        double m_hight { 0 };      // finished lines
        double m_noteHight { kLineHeight }; // current line's height
        double m_noteWidth { 0 };  // widest line
    };

    // The spans of `text` in reading order; an empty text gives one empty
    // plain span.
    static std::vector<ShowNote> getArray(std::string_view text);
    // The size the view needs for `text`, wrapped at 200.
    static gfx::Size getHeightByText(std::string_view text);
    // Measures one run of text into `state`.
    static void getHeightByTextEX(std::string_view run, MeasureState& state);
    // The width of one character in the system font of 14 points.
    static double characterWidth(char32_t codePoint);

    // Origin from `frame`, size from the measurement of `text`.
    static std::shared_ptr<TextDrawView> initWithFrameAndTextStrText(const gfx::Rect& frame, std::string text);

    void drawRect(gfx::DrawingContext& context, const gfx::Rect& dirty) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    // Opens "mailto:" and the escaped address.
    static void launchMailAppOnDevice(const std::string& address);
    // The overlay's fade, then its removal from the window.
    static void stopImageViewAnimation(const std::shared_ptr<ui::ImageView>& overlay);
    static void removeImageView(const std::shared_ptr<ui::ImageView>& overlay);

    // The size an emoticon key ("[choumei]") is drawn at, from its stored
    // picture's header or the bundle's picture, and whether the store held a
    // list for it; none when there is no picture anywhere.
    static std::optional<gfx::Size> phizSize(const std::string& key, bool* stored = nullptr);
    // The picture of an emoticon key: the bundle's, or a stored one once a
    // worker has decoded it (null until then; `ready` hears it).
    static std::shared_ptr<gfx::Image> phizImage(const std::string& key,
                                                 std::function<void(std::shared_ptr<gfx::Image>)> ready = {});
    // The animation frames the store lists for `key`, those that decode,
    // handed to `done` once every one is decoded (on workers).
    static void phizFrames(const std::string& key, std::function<void(std::vector<std::shared_ptr<gfx::Image>>)> done);

    std::vector<ShowNote> noteArray;
    TextDrawViewDelegate* delegate { nullptr };

    // Drawing cursor and current line height.
    double x { 0 };
    double y { 0 };
    double z { kLineHeight };

    // REQUIRES: use the factory; public only for std::make_shared.
    TextDrawView() = default;

private:
    void drawText(gfx::DrawingContext& context, ShowNote& note, std::string_view run);
    void newLine();
    void tapWeb(const ShowNote& note);
    void tapMail(const ShowNote& note);
    void tapPhone(const ShowNote& note);
    void tapEmoticon(const ShowNote& note);
    static void playOverlay(std::vector<std::shared_ptr<gfx::Image>> frames);
};
