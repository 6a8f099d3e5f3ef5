#pragma once
// A rectangle on screen: frame in its superview's coordinates, bounds in its
// own, subviews in back-to-front order, a tag, visibility, background colour,
// corner radius and border, clipping, user interaction, autoresizing, gesture
// recognisers. A superview owns its subviews (std::shared_ptr); the superview
// pointer is not owning. Every view draws itself through drawRect. Subclasses
// hook layout (layoutSubviews), drawing (drawRect), hit-testing (hitTest,
// pointInside) and touches (the Responder functions). Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/Types.h"

namespace gfx {
class DrawingContext;
}

namespace ui {

class GestureRecognizer;
class Window;

// How a view's content fills its bounds (used by image views).
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    // Which margins and lengths follow the superview when its size changes.
    enum Autoresizing : unsigned {
        AutoresizingNone = 0,
        FlexibleLeftMargin = 1u << 0,
        FlexibleWidth = 1u << 1,
        FlexibleRightMargin = 1u << 2,
        FlexibleTopMargin = 1u << 3,
        FlexibleHeight = 1u << 4,
        FlexibleBottomMargin = 1u << 5,
    };

    explicit View(const Rect& frame = {});
    ~View() override;

    // Geometry. Changing the size autoresizes the subviews at once and asks
    // for layout; changing the bounds size keeps the centre.
    Rect frame() const { return { m_origin, m_bounds.size }; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point center);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant (depth first, in subview order)
    // with the tag.
    View* viewWithTag(int tag);

    // Hierarchy. Adding a view that has a superview moves it.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    // A removed view that holds the first responder resigns it.
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    // Swaps the stacking places of two subviews; an index out of range
    // changes nothing.
    void exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t first, std::size_t second);
    bool isDescendantOf(const View* view) const;
    // The window at the root of this view's tree, or null.
    virtual Window* window() const;
    // The topmost ancestor (this view when it has no superview).
    View& root();

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    const Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode; }
    // The layer's rounded corners and border (drawn above the subviews).
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color) { m_borderColor = color; }
    // The layer's shadow, drawn under the view in the shape of its bounds:
    // colour, offset, blur radius and opacity (0, the default, draws none).
    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset) { m_shadowOffset = offset; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity) { m_shadowOpacity = opacity; }
    // A turn about the view's centre in radians, clockwise on screen; only
    // drawing follows it (the frame stays as set).
    double rotation() const { return m_rotation; }
    void setRotation(double radians) { m_rotation = radians; }

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }

    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }

    // Layout runs on a later pass of the main loop, or at once through
    // layoutIfNeeded (rendering and the test driver call it on the root).
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view and its subtree where asked for.
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    virtual Size sizeThatFits(Size size) const;
    // Resizes to sizeThatFits, keeping the origin.
    void sizeToFit();

    // Coordinate conversion; a null view means the root's coordinates (the
    // window's for a view in a window).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // The deepest visible, interactive view under `point` (this view's
    // coordinates): hidden views, views with alpha below 0.01 and views that
    // take no touches are skipped with their subtree, and so is any point
    // outside a view's bounds.
    virtual View* hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;

    // Draws this view's own content in its bounds coordinates; `dirty` is
    // the rectangle to draw. The content is clipped to the bounds.
    virtual void drawRect(gfx::DrawingContext& context, const Rect& dirty);
    // Draws this view and its subtree with the context's origin at this
    // view's frame origin (background, content, subviews, border).
    void drawHierarchy(gfx::DrawingContext& context);

    Responder* nextResponder() const override;
    // A screen that owns this view places itself in the chain here.
    void setNextResponder(Responder* responder) { m_nextResponder = responder; }
    // Resigns the first responder when it is this view or inside it. With
    // `force` it resigns even when it asks not to.
    bool endEditing(bool force);

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }
    // Asked before a recogniser of this view or of an ancestor starts to
    // take the touches that began in this view.
    virtual bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const;

protected:
    // Hierarchy notifications.
    virtual void didMoveToSuperview() { }
    virtual void didAddSubview(View*) { }
    virtual void willRemoveSubview(View*) { }
    // True for views whose content may spill over their bounds (image views,
    // whose picture is layer content on the phone).
    virtual bool drawsOutsideBounds() const { return false; }

private:
    void drawShadow(gfx::DrawingContext& context, const Rect& local) const;
    void attach(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewBeside(std::shared_ptr<View> view, const View* sibling, std::size_t offset);
    void detachFromSuperview();
    void sizeChanged(Size oldSize);
    void autoresize(Size oldSuperSize, Size newSuperSize);
    Point toRoot(Point point) const;
    Point fromRoot(Point point) const;
    bool containsFirstResponder() const;

    Point m_origin;
    Rect m_bounds;
    int m_tag { 0 };
    View* m_superview { nullptr };
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    Responder* m_nextResponder { nullptr };
    bool m_hidden { false };
    double m_alpha { 1 };
    Color m_backgroundColor;
    bool m_clipsToBounds { false };
    bool m_opaque { true };
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::black() };
    Color m_shadowColor { Color::black() };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    double m_shadowOpacity { 0 };
    double m_rotation { 0 };
    bool m_userInteractionEnabled { true };
    unsigned m_autoresizingMask { AutoresizingNone };
    bool m_autoresizesSubviews { true };
    bool m_needsLayout { true };
    bool m_layoutQueued { false };
};

} // namespace ui
