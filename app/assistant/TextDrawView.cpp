/*
 * Cuts a message text into plain, web, phone, mail and emoticon spans, lays them out in lines and
 * acts on a tap. Measuring and drawing are two separate walks over the same spans; they share the
 * character widths, the word rule and the emoticon sizes, so a change to wrapping in one has to be
 * made in the other. Drawing leaves its rectangles in the spans and touch handling reads them, so
 * a tap finds nothing before the first drawing. A tapped emoticon has its frames gathered,
 * possibly over several callbacks, and then played in an overlay that delayed steps fade out and
 * remove.
 */
#include "app/assistant/TextDrawView.h"

#include "app/shell/PictureCheck.h"

#include "app/assistant/AssistantGetPhizData.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Regex.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr std::string_view kHeadMarker = "&#head#&";
constexpr std::string_view kTailMarker = "&#tail#&";

// Built by appending: GCC 12 warns falsely (-Wrestrict) about
// std::string::replace with a shorter text.
std::string replacedAll(std::string text, std::string_view from, std::string_view to)
{
    // One pass from left to right: text put in is not searched again. `from` must not be empty, or
    // the search would never advance. `done` is still 0 only when nothing was found, and then the
    // text goes back unchanged.
    std::string out;
    std::size_t done = 0;
    for (std::size_t at; (at = text.find(from, done)) != std::string::npos; done = at + from.size())
        out.append(text, done, at - done).append(to);
    return done == 0 ? text : out.append(text, done, std::string::npos);
}

std::string markersTurnedBack(std::string text)
{
    return replacedAll(replacedAll(std::move(text), kHeadMarker, "["), kTailMarker, "]");
}

// One round of cutting: whatever the pattern matches inside a span that is still plain becomes a
// span of this kind.
struct SpanPass {
    platform::text::Regex pattern;
    std::uint32_t kind;
};

// Compiled once: the patterns never change and are valid.
const std::vector<SpanPass>& spanPasses()
{
    static const std::vector<SpanPass> passes = [] {
        const std::pair<const char*, std::uint32_t> sources[] = {
            { "&#head#&+[a-zA-Z]+[a-zA-Z0-9_.-]*+&#tail#&", ShowNote::Emoticon },
            { "[a-zA-Z]+://[^一-龥]*", ShowNote::Web },
            { "[a-zA-Z0-9_]{1,}+([.]+[a-zA-Z0-9_]{1,})*+@+[a-zA-Z0-9_]{1,}+([.]+[a-zA-Z0-9_]{1,})*", ShowNote::Mail },
            { "[wW]+[wW]+[wW]+[.]+[^一-龥]*", ShowNote::Web },
            { "([+]+[0-9]{2,3})+([0-9]{3}+[-]{1}+[0-9]{8}|[0-9]{4}+[-]{1}+[0-9]{7,8}|[0-9]{11,12})", ShowNote::Phone },
            { "[0-9]{5,}|[1]+[0-9]{2}|911", ShowNote::Phone },
        };
        std::vector<SpanPass> compiled;
        // A pattern added to the list must compile, as the result is dereferenced at once.
        for (const auto& [source, kind] : sources)
            compiled.push_back({ *platform::text::Regex::compile(source, platform::text::Regex::CaseInsensitive), kind });
        return compiled;
    }();
    return passes;
}

ShowNote plainNote(std::string text)
{
    ShowNote note;
    note.textValue = std::move(text);
    note.noteType = ShowNote::Plain;
    return note;
}

// Cuts one plain span by a pass's pattern into `out`.
void cutSpan(const ShowNote& span, const SpanPass& pass, bool firstPass, std::vector<ShowNote>& out)
{
    const std::string& text = span.textValue;
    auto matches = pass.pattern.findAll(text);
    // Plain pieces leave the first pass with real brackets, so the later patterns and the drawing
    // never meet the markers from the text's brackets.
    auto plain = [&](std::string piece) {
        out.push_back(plainNote(firstPass ? markersTurnedBack(std::move(piece)) : std::move(piece)));
    };
    if (matches.empty()) {
        plain(text);
        return;
    }
    std::size_t cut = 0;
    // Matches are taken in text order and the gaps between them stay plain: " 12345" becomes the
    // plain span " " and the phone span "12345". Offsets are in bytes.
    for (const auto& match : matches) {
        if (match.bytes().begin > cut)
            plain(text.substr(cut, match.bytes().begin - cut));
        std::string claimed = platform::text::trim(match.text(), platform::text::TrimSet::Whitespace);
        if (firstPass)
            claimed = replacedAll(replacedAll(std::move(claimed), kHeadMarker, ""), kTailMarker, "");
        ShowNote note;
        note.textValue = claimed;
        note.dataValue = std::move(claimed);
        note.noteType = pass.kind;
        out.push_back(std::move(note));
        // The next piece starts after the whole match, so blanks trimmed from it are not put back
        // as plain text.
        cut = match.bytes().end;
    }
    if (cut < text.size())
        plain(text.substr(cut));
}

// Encodes one code point as UTF-8 in one to four bytes, the first byte telling the length. U+2103
// takes the three-byte branch and gives E2 84 83.
std::string utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The brackets removed in cutting are put back here: the store's keys and the bundle's picture
// names both carry them, as in "[choumei]" and "[choumei]0.png".
std::string emoticonKey(const ShowNote& note) { return "[" + note.textValue + "]"; }

// The store's list of file names for `key`, or nothing.
std::vector<std::string> storedPhizNames(const std::string& key)
{
    platform::Value store = platform::UserDefaults::standard().objectForKey(AssistantGetPhizData::kStoreKey);
    if (!store.isDictionary())
        return {};
    const auto& dictionary = store.dictionary();
    auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.isArray())
        return {};
    std::vector<std::string> names;
    // An entry that isn't a string still takes its place as an empty name. Positions matter: the
    // first name is the picture shown in the text, the later ones are the frames played on a tap.
    for (const auto& entry : found->second.array())
        names.push_back(entry.isString() ? entry.string() : std::string());
    return names;
}

// A stored picture's file; none for a name that is not one plain file name.
std::optional<std::string> storedPhizPath(const std::string& name)
{
    // The name comes from stored data and becomes part of a path, so it is tested before it is
    // joined to the folder.
    if (!platform::isPlainFileComponent(name))
        return std::nullopt;
    return AssistantGetPhizData::pictureFolder() + "/" + name;
}

// A stored emoticon is drawn at its own size: its header's, so that a line
// is measured the same before its picture is decoded (on a worker) and after.
std::optional<gfx::Size> storedPhizSize(const std::string& name)
{
    const auto path = storedPhizPath(name);
    const auto size = path ? picturecheck::storedSize(*path, gfx::ImageKind::Small) : std::nullopt;
    // An empty size counts as unreadable, which makes phizSource fall back to the bundle's
    // picture.
    return size && !size->isEmpty() ? size : std::nullopt;
}

// The bundle's own picture of an emoticon, read at its own size.
std::shared_ptr<gfx::Image> bundlePhiz(const std::string& key)
{
    for (const std::string& name : { key + "0.png", key + "0.jpg" }) {
        auto image = gfx::Image::named(name);
        if (image && !image->size().isEmpty())
            return image;
    }
    return nullptr;
}

// Where an emoticon's picture comes from: the store's first picture when it
// lists some and that one's header reads, else the bundle's; no size when
// there is none.
struct PhizSource {
    // Stays true when the listed picture could not be read and the bundle's is used instead;
    // drawing asks for a key to be added only when this is false.
    bool listed { false }; // the store holds a list for the key
    std::optional<std::string> path;
    std::shared_ptr<gfx::Image> bundled;
    std::optional<gfx::Size> size;
};

PhizSource phizSource(const std::string& key)
{
    PhizSource source;
    const std::vector<std::string> names = storedPhizNames(key);
    source.listed = !names.empty();
    if (source.listed) {
        if (auto size = storedPhizSize(names.front())) {
            // Path and size are set together; pictureOf relies on this when it dereferences the
            // size of any source that has a path.
            source.path = storedPhizPath(names.front());
            source.size = size;
            return source;
        }
    }
    source.bundled = bundlePhiz(key);
    if (source.bundled)
        source.size = source.bundled->size();
    return source;
}

// For a bundled picture, or when there is none, the result is final and `ready` is dropped without
// being called.
std::shared_ptr<gfx::Image> pictureOf(const PhizSource& source, std::function<void(std::shared_ptr<gfx::Image>)> ready)
{
    if (source.path)
        return picturecheck::picture(*source.path, gfx::ImageKind::Small, *source.size, std::move(ready));
    return source.bundled;
}

std::shared_ptr<ui::NavigationController> mainNavigationController()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    return hooks ? hooks->navigationController() : nullptr;
}

// Bytes outside the unreserved set and the characters a mail address keeps
// ("@", "+") are escaped as UTF-8.
std::string escapedMailAddress(std::string_view address)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that the shift yields an index from 0 to 15 for those
    // above 0x7F as well. "é" becomes "%C3%A9" and "?" becomes "%3F", so no part of the address
    // can begin the query of a mailto address.
    for (unsigned char c : address) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '@' || c == '+';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// Hears the end of a mail composition and dismisses the composer.
class MailComposeCloser : public ui::MailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResult(ui::MailComposeViewController& controller,
        platform::MessageComposeResult) override
    {
        controller.dismissViewControllerAnimated(true);
    }
};

MailComposeCloser& mailComposeCloser()
{
    // One closer serves every composition. It has no state and lives until the program ends, so
    // the plain pointer handed to a composer stays valid however long the composer is open.
    static MailComposeCloser closer;
    return closer;
}

} // namespace

// Splits the marked text at spaces and then runs the passes over the pieces. The web patterns run
// on up to the next Chinese character, so it is this split that ends an address at a space.
std::vector<ShowNote> TextDrawView::getArray(std::string_view text)
{
    std::string marked = replacedAll(replacedAll(std::string(text), "[", kHeadMarker), "]", kTailMarker);

    std::vector<ShowNote> spans;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        std::size_t space = marked.find(' ', start);
        std::string piece = marked.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // Each piece after the first gets its space back in front, so no space is lost: "a  b"
        // gives "a", " " and " b". An empty text gives one empty span.
        spans.push_back(plainNote(first ? piece : " " + piece));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }

    bool firstPass = true;
    // Each pass builds a new list in the same order, moving over untouched the spans already
    // claimed and cutting the plain ones in place.
    for (const SpanPass& pass : spanPasses()) {
        std::vector<ShowNote> next;
        next.reserve(spans.size());
        for (ShowNote& span : spans) {
            if (span.noteType == ShowNote::Plain)
                cutSpan(span, pass, firstPass, next);
            else
                next.push_back(std::move(span));
        }
        spans = std::move(next);
        firstPass = false;
    }
    return spans;
}

// Lines are built from the widths of single characters, so the width of a run is their sum. The
// cache is keyed by code point alone, which holds only as long as all text uses the one font and
// size.
double TextDrawView::characterWidth(char32_t codePoint)
{
    // Main thread only, like every measurement; each code point is laid out once.
    static std::unordered_map<char32_t, double> widths;
    auto found = widths.find(codePoint);
    if (found != widths.end())
        return found->second;
    static const gfx::Font font = gfx::Font::system(kFontSize);
    double width = gfx::TextLayout::measure(utf8Of(codePoint), font, { 1000000, kLineHeight }).width;
    widths.emplace(codePoint, width);
    return width;
}

namespace {

// A character that holds on to its neighbours: not white space and not of a
// script written without spaces. A run of them ("2℃~10℃", an address) is one
// word that a line does not split while it fits on a line of its own.
bool joinsWord(char32_t c)
{
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r')
        return false;
    // Ideographs, kana, Hangul, full-width forms and everything from U+1F000 up, which takes in
    // emoji, may be parted from their neighbours anywhere. "℃" is U+2103, below the first range,
    // and so stays with its number.
    const bool spaceless = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF)
        || c >= 0x1F000;
    return !spaceless;
}

// Whether a line already holding `used` of `limit` ends before the word that
// starts at `at` of `run`: the word would pass the limit here and fits on a
// line of its own. Widths add up in the order the line adds them.
bool breaksBeforeWord(std::string_view run, std::size_t at, double used, double limit)
{
    // At the start of a line a break would only leave an empty line behind.
    if (used <= 0)
        return false;
    // The decision belongs to the first character of a word. The loop steps back over UTF-8
    // continuation bytes to the character before; if that one joins, `at` is inside a word already
    // decided on.
    if (at > 0) {
        std::size_t before = at - 1;
        while (before > 0 && (static_cast<unsigned char>(run[before]) & 0xC0) == 0x80)
            --before;
        if (joinsWord(platform::text::decodeUtf8(run, before).codePoint))
            return false;
    }
    // The view is made as wide as its widest measured line, so in drawing that line's sum can
    // equal the limit exactly; adding in another order could round it just above and break the
    // line.
    double end = used;
    double alone = 0;
    while (at < run.size()) {
        const auto decoded = platform::text::decodeUtf8(run, at);
        if (!joinsWord(decoded.codePoint))
            break;
        const double width = TextDrawView::characterWidth(decoded.codePoint);
        end += width;
        alone += width;
        at += decoded.size;
    }
    // With a limit of 100 and 80 used, a word of 30 reaches 110 and moves to the next line. A word
    // of 120 fits on no line, so it starts here and is split between characters. `alone` stays 0
    // when no word starts here.
    return alone > 0 && alone <= limit && end > limit;
}

void startMeasuredLine(TextDrawView::MeasureState& state)
{
    // Only finished lines are counted in `m_hight`; the height of the open line is kept apart
    // until it ends, because an emoticon may still raise it.
    state.m_hight += state.m_noteHight;
    state.m_width = 0;
    state.m_noteHight = TextDrawView::kLineHeight;
}

} // namespace

// Adds a run to the line left open by the span before it, so a line can hold several spans. The
// drawing counterpart is drawText.
void TextDrawView::getHeightByTextEX(std::string_view run, MeasureState& state)
{
    for (std::size_t at = 0; at < run.size();) {
        auto decoded = platform::text::decodeUtf8(run, at);
        // Asked before `at` moves on, since the word has to be judged from its first character.
        const bool wordBreak = breaksBeforeWord(run, at, state.m_width, kMeasureWidth);
        at += decoded.size;
        if (decoded.codePoint == U'\n') {
            startMeasuredLine(state);
            continue;
        }
        double width = characterWidth(decoded.codePoint);
        if (wordBreak || state.m_width + width > kMeasureWidth)
            startMeasuredLine(state);
        state.m_width += width;
        state.m_noteWidth = std::max(state.m_noteWidth, state.m_width);
    }
}

gfx::Size TextDrawView::getHeightByText(std::string_view text)
{
    MeasureState state;
    for (const ShowNote& note : getArray(text)) {
        if (note.noteType == ShowNote::Emoticon) {
            std::string key = emoticonKey(note);
            if (auto size = phizSize(key)) {
                if (state.m_width + size->width > kMeasureWidth)
                    startMeasuredLine(state);
                state.m_width += size->width;
                state.m_noteWidth = std::max(state.m_noteWidth, state.m_width);
                // The tallest emoticon sets the height of the whole line.
                state.m_noteHight = std::max(state.m_noteHight, size->height);
            } else {
                // An emoticon without a picture is shown as its code in brackets, so it is
                // measured that way too.
                getHeightByTextEX(key, state);
            }
            continue;
        }
        getHeightByTextEX(note.textValue, state);
    }
    // The last line is still open, so its height is added here.
    return { state.m_noteWidth, state.m_hight + state.m_noteHight };
}

// `stored` tells whether the store lists the key, which can be true even when the size comes from
// the bundle or there is no size at all.
std::optional<gfx::Size> TextDrawView::phizSize(const std::string& key, bool* stored)
{
    const PhizSource source = phizSource(key);
    if (stored)
        *stored = source.listed;
    return source.size;
}

std::shared_ptr<gfx::Image> TextDrawView::phizImage(const std::string& key,
                                                    std::function<void(std::shared_ptr<gfx::Image>)> ready)
{
    return pictureOf(phizSource(key), std::move(ready));
}

// Collects the frames after the first name, some at hand at once and others decoded later, and
// calls `done` when none is outstanding. That can happen before this method returns. The shared
// Gathering is held by each callback, so it lasts until the last one is gone.
void TextDrawView::phizFrames(const std::string& key,
                              std::function<void(std::vector<std::shared_ptr<gfx::Image>>)> done)
{
    std::vector<std::string> names = storedPhizNames(key);
    struct Gathering {
        std::vector<std::shared_ptr<gfx::Image>> frames;
        std::size_t waiting { 0 };
        std::function<void(std::vector<std::shared_ptr<gfx::Image>>)> done;
        void finish()
        {
            std::vector<std::shared_ptr<gfx::Image>> ready;
            for (auto& frame : frames)
                if (frame)
                    ready.push_back(std::move(frame));
            done(std::move(ready));
        }
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->done = std::move(done);
    // A frame that does not read is left out; the others still play.
    for (std::size_t i = 1; i < names.size(); ++i) {
        const auto size = storedPhizSize(names[i]);
        if (!size)
            continue;
        // The place is reserved before the request, so frames keep the store's order whichever is
        // ready first. The callback keeps an index because the vector may still grow and move.
        const std::size_t at = gathering->frames.size();
        gathering->frames.push_back(nullptr);
        ++gathering->waiting;
        auto image = picturecheck::picture(*storedPhizPath(names[i]), gfx::ImageKind::Small, *size,
                                           [gathering, at](std::shared_ptr<gfx::Image> frame) {
                                               gathering->frames[at] = std::move(frame);
                                               if (--gathering->waiting == 0)
                                                   gathering->finish();
                                           });
        // A picture returned at once must not be reported through the callback as well, and
        // callbacks must come after the loop; otherwise `waiting` would reach 0 too early or be
        // lowered twice for one frame.
        if (image) {
            gathering->frames[at] = std::move(image);
            --gathering->waiting;
        }
    }
    // Also covers a key with no frames, for which `done` gets an empty list straight away.
    if (gathering->waiting == 0)
        gathering->finish();
}

std::shared_ptr<TextDrawView> TextDrawView::initWithFrameAndTextStrText(const gfx::Rect& frame, std::string text)
{
    auto view = std::make_shared<TextDrawView>();
    // Only the origin of the given frame is used. The size is the measured one, so drawing wraps
    // at the width of the widest line rather than at the measuring limit.
    view->setFrame({ frame.origin, getHeightByText(text) });
    view->setBackgroundColor(gfx::Color::clear());
    view->noteArray = getArray(text);
    return view;
}

// The drawing side of startMeasuredLine: the next line starts below the ended one by that line's
// height, which goes back to the plain height for the new line.
void TextDrawView::newLine()
{
    y += z;
    x = 0;
    z = kLineHeight;
}

void TextDrawView::drawRect(gfx::DrawingContext& context, const gfx::Rect&)
{
    x = 0;
    y = 0;
    z = kLineHeight;
    // Rectangles of an earlier drawing would otherwise stay and answer taps at places where the
    // span no longer is.
    for (ShowNote& note : noteArray)
        note.rectArray.clear();

    for (ShowNote& note : noteArray) {
        if (note.noteType != ShowNote::Emoticon) {
            drawText(context, note, note.textValue);
            continue;
        }
        std::string key = emoticonKey(note);
        NSLOGEX("%s", note.textValue.c_str());
        const PhizSource source = phizSource(key);
        const auto& size = source.size;
        // Asked at every drawing for as long as the store doesn't list the key, even when the
        // bundle has a picture for it.
        if (!source.listed)
            AssistantGetPhizData::shareAssistantGetPhizData()->addPhiz(key);
        if (!size) {
            drawText(context, note, key);
            continue;
        }
        if (x + size->width > bounds().size.width)
            newLine();
        gfx::Rect rect { x, y, size->width, size->height };
        // Recorded whether or not the picture is decoded yet, so the emoticon takes its room and
        // can be tapped from the start.
        note.rectArray.push_back(ShowNote::getStringFromCGRect(rect));
        // Until a worker has decoded it the place stays empty; the next
        // frame draws it once it is ready.
        if (auto image = pictureOf(source, {}))
            context.drawImage(*image, rect);
        z = std::max(z, size->height);
        x += size->width;
    }
}

void TextDrawView::drawText(gfx::DrawingContext& context, ShowNote& note, std::string_view run)
{
    static const gfx::Font font = gfx::Font::system(kFontSize);
    bool blue = note.noteType == ShowNote::Web || note.noteType == ShowNote::Phone || note.noteType == ShowNote::Mail;
    gfx::Color color = blue ? gfx::Color::blue() : gfx::Color::black();
    for (std::size_t at = 0; at < run.size();) {
        auto decoded = platform::text::decodeUtf8(run, at);
        std::string_view character = run.substr(at, decoded.size);
        // Uses the view's own width where measuring uses its fixed limit; the other steps must
        // match getHeightByTextEX, or the text would not fit the measured height.
        const bool wordBreak = breaksBeforeWord(run, at, x, bounds().size.width);
        at += decoded.size;
        if (decoded.codePoint == U'\n') {
            newLine();
            continue;
        }
        double width = characterWidth(decoded.codePoint);
        if (wordBreak || x + width > bounds().size.width)
            newLine();
        gfx::Rect rect { x, y, width, kLineHeight };
        // One rectangle per character, so a span that wraps can be tapped on each of its lines
        // without the empty ends of lines counting as hits.
        note.rectArray.push_back(ShowNote::getStringFromCGRect(rect));
        context.drawText(character, rect, font, color, gfx::TextAlignment::Left, gfx::LineBreakMode::Clip, 1);
        x += width;
    }
}

void TextDrawView::touchesBegan(const ui::TouchSet&, const ui::Event&) { }

void TextDrawView::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    if (touches.empty())
        return;
    gfx::Point point = touches.front()->locationInView(this);
    // The right and bottom edges are left out, so a point on the border of two neighbouring
    // characters belongs to the one that starts there.
    auto contains = [&](const std::string& text) {
        gfx::Rect rect = ShowNote::getCGRectFromString(text);
        return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y
            && point.y < rect.origin.y + rect.size.height;
    };
    // The actions may replace this view's screen; keep the view alive meanwhile.
    auto self = shared_from_this();
    for (const ShowNote& note : noteArray) {
        if (note.noteType == ShowNote::Plain || note.rectArray.empty())
            continue;
        // A picture has just one rectangle, while an address or number has one for each character.
        // The first span hit acts and the search ends.
        bool hit = note.noteType == ShowNote::Emoticon
            ? contains(note.rectArray.front())
            : std::any_of(note.rectArray.begin(), note.rectArray.end(), contains);
        if (!hit)
            continue;
        switch (note.noteType) {
        case ShowNote::Emoticon:
            tapEmoticon(note);
            break;
        case ShowNote::Web:
            tapWeb(note);
            break;
        case ShowNote::Mail:
            tapMail(note);
            break;
        case ShowNote::Phone:
            tapPhone(note);
            break;
        }
        return;
    }
}

void TextDrawView::tapWeb(const ShowNote& note)
{
    std::string address = note.dataValue;
    // Text found by the "www" pattern has no scheme, so one is put in front. Case is ignored, so
    // an address starting with "HTTPS" stays as it is.
    if (!platform::text::startsWithIgnoringAsciiCase(address, "http"))
        address = "http://" + address;
    auto navigation = mainNavigationController();
    if (!navigation)
        return;
    platform::UrlRequest request;
    request.url = address;
    navigation->pushViewController(CorvelaWebViewController::initWithWebViewURLRequest(std::move(request)), true);
}

void TextDrawView::tapMail(const ShowNote& note)
{
    std::string address = note.dataValue;
    if (ui::MailComposeViewController::canSendMail()) {
        auto navigation = mainNavigationController();
        if (!navigation)
            return;
        auto composer = ui::MailComposeViewController::compose({ address }, {}, {}, &mailComposeCloser());
        navigation->presentViewController(std::move(composer), true);
        return;
    }
    auto alert = std::make_shared<BlockAlertView>(platform::Bundle::localizedString("CVNote"),
        "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面", platform::Bundle::localizedString("CVOK"),
        std::vector<std::string> { platform::Bundle::localizedString("CVCancel") });
    // The answer comes after this method may have returned, so the address is copied into the
    // closure. Only answer 0 opens the mail address.
    alert->showWithOperation([address](long index) {
        if (index == 0)
            launchMailAppOnDevice(address);
    });
}

void TextDrawView::launchMailAppOnDevice(const std::string& address)
{
    ui::Application::shared().openURL("mailto:" + escapedMailAddress(address));
}

void TextDrawView::tapPhone(const ShowNote& note)
{
    std::string url = "tel:" + Utility::telAddressNumber(note.textValue);
    auto& application = ui::Application::shared();
    // A device that can't open the number's address shows a notice instead of dialling.
    if (application.canOpenURL(url)) {
        application.openURL(url);
        return;
    }
    ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), "当前设备不支持拨号或号码有误", nullptr,
        platform::Bundle::localizedString("CVOK"))
        ->show();
}

void TextDrawView::tapEmoticon(const ShowNote& note)
{
    // The frames may arrive after the message has left the screen; a weak reference lets the view
    // go meanwhile, and then nothing is played.
    std::weak_ptr<ui::View> weak = weak_from_this();
    phizFrames(emoticonKey(note), [weak](std::vector<std::shared_ptr<gfx::Image>> frames) {
        auto view = std::static_pointer_cast<TextDrawView>(weak.lock());
        // playOverlay needs at least one frame, so an empty list stops here, before the delegate
        // is told.
        if (!view || frames.empty())
            return;
        if (view->delegate)
            view->delegate->viewNoteClick(ShowNote::Emoticon);
        playOverlay(std::move(frames));
    });
}

void TextDrawView::playOverlay(std::vector<std::shared_ptr<gfx::Image>> frames)
{
    ui::Window* window = nullptr;
    if (auto* appDelegate = ui::Application::shared().delegate())
        window = appDelegate->window().get();
    if (!window)
        return;
    gfx::Rect screen = ui::Screen::main().bounds();
    gfx::Size first = frames.front()->size();
    // Large frames are shrunk to fit and small ones keep their size. A 640 by 480 frame on a 320
    // by 568 screen gets the smaller of 0.5 and 1.18, and so is shown at 320 by 240.
    double scale = 1;
    if (first.width > screen.size.width || first.height > screen.size.height)
        scale = std::min(screen.size.width / first.width, screen.size.height / first.height);

    auto overlay = std::make_shared<ui::ImageView>(screen);
    overlay->setUserInteractionEnabled(true);
    overlay->setImage(frames.front());
    overlay->setBounds({ 0, 0, first.width * scale, first.height * scale });
    overlay->setCenter({ screen.size.width / 2, screen.size.height / 2 });
    // Has to be worked out before the frames are moved into the overlay on the next line, which
    // takes the list away.
    double duration = static_cast<double>(frames.size()) * kFrameSeconds;
    overlay->setAnimationImages(std::move(frames));
    overlay->setAnimationDuration(duration);
    overlay->setAnimationRepeatCount(1);
    overlay->setBackgroundColor(gfx::Color::clear());
    overlay->startAnimating();
    window->addSubview(overlay);
    window->bringSubviewToFront(overlay.get());
    // The delayed steps hold the overlay, so it outlives them whatever else happens.
    platform::RunLoop::main().performAfterDelay(duration, [overlay] { stopImageViewAnimation(overlay); });
}

void TextDrawView::stopImageViewAnimation(const std::shared_ptr<ui::ImageView>& overlay)
{
    gfx::Rect screen = ui::Screen::main().bounds();
    ui::Animation::begin("begin");
    ui::Animation::setDuration(kFadeSeconds);
    ui::Animation::setCurve(ui::AnimationCurve::EaseOut);
    overlay->setAlpha(0);
    // The overlay shrinks to a point at the centre of the screen while it fades.
    overlay->setFrame({ screen.size.width / 2, screen.size.height / 2, 0, 0 });
    ui::Animation::commit();
    // The wait equals the length of the fade; a shorter one would take the overlay away before the
    // fade is over.
    platform::RunLoop::main().performAfterDelay(kFadeSeconds, [overlay] { removeImageView(overlay); });
}

void TextDrawView::removeImageView(const std::shared_ptr<ui::ImageView>& overlay) { overlay->removeFromSuperview(); }
