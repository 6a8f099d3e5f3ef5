#pragma once
// One event card of the events screen: a grey header with the title, a
// white body with time, place and description rows, a description that
// folds to one line, and a delete button brought out by a swipe. The fold
// and delete states live in the event (and the armed slot), so a reused cell
// shows whatever its new event says. Main thread only.

#include "app/proceeding/Proceed.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>

class ProceedCellOfTableDelegate {
public:
    virtual ~ProceedCellOfTableDelegate() = default;
    virtual void reloadCellAtIndexPath(const ui::IndexPath& path) = 0;
    virtual void deleteCellAction(const ui::IndexPath& path) = 0;
};

class ProceedCellOfTable : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ProceedingCell";
    // The fold test of the layout and of the row height differ on purpose:
    // a description between the two is foldable but keeps the one-line row.
    static constexpr double kLayoutFoldHeight = 20;
    static constexpr double kHeightFoldHeight = 30;
    static constexpr double kFadeDuration = 0.01;

    static std::shared_ptr<ProceedCellOfTable> initWithStyle(ui::TableViewCellStyle style,
                                                             const std::string& reuseIdentifier);
    ProceedCellOfTable(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    static double cellHeightWith(const Proceed& proceed);
    void setCellProperty();

    void unfoldAction();
    void foldAction();
    void proceedCellDeleteAction();
    // A reload of `path` (the event's own row when empty) through the delegate.
    void cellDelegateAction(std::optional<ui::IndexPath> path);

    void cellSwiped(ui::GestureRecognizer& recognizer);
    void handleSingleTapProceeding(ui::GestureRecognizer& recognizer);
    void handleDoubleTap(ui::GestureRecognizer& recognizer);

    std::shared_ptr<Proceed> tempProceed;
    ui::IndexPath tempIndexPath;
    ProceedCellOfTableDelegate* delegate { nullptr };
    bool deleteingCell { false };
    double tempHeight { 0 };

    std::shared_ptr<ui::Label> c_titleLabel;
    std::shared_ptr<ui::Label> c_timeLableFist, c_timeLabel;
    std::shared_ptr<ui::Label> c_placeLableFist, c_placeLabel;
    std::shared_ptr<ui::Label> c_descriptionLableFist, c_descriptionLabel;
    std::shared_ptr<ui::ImageView> c_titleImageView;
    std::shared_ptr<ui::ImageView> c_contentImageView;
    std::shared_ptr<ui::ImageView> c_whiteImageView;
    std::shared_ptr<ui::Button> unfoldButton;
    std::shared_ptr<ui::Button> foldButton;
    std::shared_ptr<ui::Button> deleteButton;

    std::shared_ptr<ui::GestureRecognizer> swipeRight, swipeLeft, singleTap, doubleTap;

private:
    static double screenWidth();
    // Fades the delete button's change in.
    void fadeDeleteButton();
    void disarmTap(bool alsoOwnEvent);
};
