#pragma once
// A two-column picker of a province and one of its cities, read from the
// bundle file "PCAXml.xml", under a bar that shows the current choice between
// a cancel and a done button. Done hands the province name followed by the
// city name to the delegate; both buttons slide the view below the screen.
// A missing, unreadable or empty file gives an empty picker. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace ui {
class Control;
}

// Both operations are optional; the defaults do nothing.
class CitySelectViewDelegate {
public:
    virtual ~CitySelectViewDelegate() = default;
    virtual void selectedCity(const std::string&) { }
    // `sender` is the cancel button, or null when the owner closed the view.
    virtual void cancelAction(ui::Control*) { }
};

class CitySelectView : public ui::View, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr const char* kFileName = "PCAXml.xml";
    static constexpr double kBarHeight = 47;
    static constexpr double kSlideDuration = 0.3;

    static std::shared_ptr<CitySelectView> initWithFrame(const ui::Rect& frame);
    // The province and city parts of a place name such as a done choice: split
    // after the first of "市", "省", "行政区", "自治区" that occurs exactly once
    // and is followed by something. None when no mark splits it so.
    static std::optional<std::pair<std::string, std::string>> splitPlace(const std::string& text);
    explicit CitySelectView(const ui::Rect& frame);
    ~CitySelectView() override;

    // Preselects a choice. A province alone is only stored; a name that the
    // file does not list leaves the columns and the label as they were.
    void setLocalSubLocal(const std::optional<std::string>& province, const std::optional<std::string>& city);

    // Actions of the two buttons.
    void cancelButtonAction(ui::Control* sender);
    void doneButtonAction(ui::Control* sender);
    // Cancel without a sender: the owner closes the picker.
    void hiddenSelf() { cancelButtonAction(nullptr); }

    CitySelectViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CitySelectViewDelegate* delegate) { m_delegate = delegate; }
    // False while the picker is meant to be on screen; not the view's own
    // visibility, which it never changes.
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    xmlDoc* doc() const { return m_doc; }
    const std::vector<xmlNode*>& provinceArray() const { return m_provinceArray; }
    const std::vector<xmlNode*>& cityArray() const { return m_cityArray; }
    const std::string& province() const { return m_province; }
    const std::string& city() const { return m_city; }
    ui::PickerView& pView() { return *m_pView; }
    ui::Label& cityLabel() { return *m_cityLabel; }

    int numberOfComponentsInPickerView(ui::PickerView&) override;
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) override;
    std::string pickerViewTitleForRowForComponent(ui::PickerView&, int row, int component) override;
    void pickerViewDidSelectRowInComponent(ui::PickerView&, int row, int component) override;

private:
    void loadFile();
    void showChoice();
    void slideAway();

    std::shared_ptr<ui::PickerView> m_pView;
    std::shared_ptr<ui::Label> m_cityLabel;
    xmlDoc* m_doc { nullptr };
    std::vector<xmlNode*> m_provinceArray;
    std::vector<xmlNode*> m_cityArray;
    std::string m_province;
    std::string m_city;
    CitySelectViewDelegate* m_delegate { nullptr };
    bool m_hidden { false };
};
