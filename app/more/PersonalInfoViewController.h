#pragma once
// The personal information form: a photo, nickname, sex, birthday, e-mail,
// home address, occupation and hobby, kept only on the phone in a property
// list in the data folder and a photo in the documents folder, each under a
// folder named after the own phone number. The values are saved whenever the
// form is about to disappear and the nickname and e-mail are valid; a picked
// photo is stored at once. Main thread only.

#include "app/shell/DownloadHelper.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/CitySelectView.h"
#include "app/widgets/InputBgViewHandle.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DownloadHelper;

namespace ui {
class DatePicker;
}

class PersonalInfoViewController : public RootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::TextFieldDelegate,
                                   public ui::PickerViewDataSource,
                                   public ui::PickerViewDelegate,
                                   public InputBgViewDelegate,
                                   public CitySelectViewDelegate,
                                   public ui::ActionSheetDelegate,
                                   public ui::ImagePickerControllerDelegate {
public:
    static constexpr const char* kClassName = "PersonalInfoViewController";
    static constexpr const char* kNotification = "PERSONALINFOR_NOTIFICATION";
    static constexpr const char* kInfoFileName = "个人资料.xml";
    static constexpr const char* kPhotoFileName = "Personalimage.png";
    static constexpr const char* kDefaultFolder = "default";
    static constexpr std::size_t kNameLimit = 20;
    static constexpr std::size_t kPhotoBytesLimit = 100000;
    static constexpr const char* kEmptyNameText = "昵称不能为空";
    static constexpr const char* kSpacesNameText = "昵称不能全为空格";
    static constexpr const char* kBadEmailText = "邮箱格式不对";
    static constexpr const char* kSheetTitle = "头像设置";
    static constexpr const char* kHeadPlaceholder = "Corvela_assistant_head1.png";
    static constexpr const char* kHeadBackground = "Corvela_assistant_head_bg1.png";

    // Rows of the second section.
    enum Row { NameRow, SexRow, BirthdayRow, EmailRow, PositionRow, OccupationRow, AppetiteRow, RowCount };

    PersonalInfoViewController();
    ~PersonalInfoViewController() override;
    // The element is not read; the photo is loaded.
    static std::shared_ptr<PersonalInfoViewController> initWithElement(
        const std::optional<platform::XmlElement>& element);

    // The folder both files lie in: "kPhoneNo", else the user id, else
    // "default"; a value that is not one plain name is passed over.
    static std::string folderName();
    // Paths of the photo and of the information file; their folders are made.
    static std::string personalImg();
    static std::string personalInfoPath();
    // Deletes both files; missing ones are skipped.
    static void removePersonalInfor();
    // The factor a picked photo whose PNG has `pngBytes` bytes is scaled by.
    static double photoScale(std::size_t pngBytes);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loadData();
    // Validates and, when valid, writes the information file. False when a
    // check failed (its toast shown).
    bool validateAndSave();
    void saveData();
    void resignAll();
    void boyAction();
    void girlAction();
    void getCity(const std::string& text);
    void showPhotoChoice();
    void loadDataFromServer(const platform::Notification& notification);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void resumeTableViewContentOffset();

    // Hooks of a server exchange that does not exist; they do nothing.
    void sendRequest() { }
    void sendChangeToServer() { }
    void sendImageChangeToServer(const std::vector<std::uint8_t>&) { }

    // A photo downloaded from `address`: decoded on a worker and kept only
    // when it decodes. An address that brought no photo twice is not
    // fetched again while the application runs (picturecheck).
    void didReceivePhoto(const std::string& address, const platform::Data& data);

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool textFieldShouldBeginEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    bool textFieldShouldEndEditing(ui::TextField&) override;
    void textFieldDidEndEditing(ui::TextField&) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField&, ui::TextRange,
                                                                 const std::string&) override;

    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int) override;
    std::string pickerViewTitleForRowForComponent(ui::PickerView&, int row, int) override;
    void pickerViewDidSelectRowInComponent(ui::PickerView&, int row, int) override;

    void onDone(InputBgViewHandle&) override;
    void onCancel(InputBgViewHandle&) override;
    void selectedCity(const std::string& city) override;
    void cancelAction(ui::Control*) override;

    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController&,
                                                            const ui::PickedMedia& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController&) override;

    std::shared_ptr<ui::TableView> personalInforTableView;
    std::shared_ptr<ui::Image> image;
    int sex { 0 };
    std::string nameString, birthdayString, emailString, positionString, occupationString, appectiteString;
    std::shared_ptr<ui::TextField> nameTextField, birthdayTextField, emailTextField, positionTextField,
        occupationTextField, appectiteTextField;
    std::shared_ptr<ui::Button> boyButton, girlButton;
    std::shared_ptr<ui::ImageView> boyBox, boyTicked, girlBox, girlTicked;
    ui::TextField* txtCurrent { nullptr };
    ui::Point originalityOffset;
    std::unique_ptr<InputBgViewHandle> timeInputView;
    std::shared_ptr<ui::DatePicker> timePickerView;
    std::shared_ptr<ui::PickerView> occupationPickerView;
    std::vector<std::string> occupationArray;
    std::shared_ptr<CitySelectView> m_cityview;
    std::shared_ptr<ui::View> m_backBgView;
    std::optional<std::string> location, subLocation;
    std::shared_ptr<ui::ActionSheet> photoSheet;
    std::shared_ptr<ui::ImagePickerController> imagePicker;
    std::shared_ptr<DownloadHelper> downloadhelper;

private:
    void openPicker(platform::ImageSource source);
    void showInputPanel(const std::shared_ptr<ui::View>& picker);
    void scrollAbove(double limit, double duration, ui::AnimationCurve curve);
    void storePhoto(const std::shared_ptr<ui::Image>& picked);
    void removeDimmingLayer();
    void reloadPhotoRow();
    // The stored photo from the cache, or from a worker's decode later.
    void loadStoredPhoto();
    int m_photoGeneration { 0 };
    std::shared_ptr<ui::TextField> makeField(const std::string& value, bool doneKey);

    std::shared_ptr<DownloadHelperDelegate> m_downloadDelegate;
    // Stores the photo the worker decoded.
    void photoChecked(const std::string& address, const platform::Data& data,
                      const std::shared_ptr<ui::Image>& picture);
};

void registerPersonalInfoScreen();
