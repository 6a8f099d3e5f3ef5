/*
 * Shows the user's personal details as a two-section table, one photo row above the detail rows,
 * and lets them be edited. The values sit in string members filled from a property list or a
 * server notification; row fields are built from them, and leaving the screen reads the fields
 * back, checks them, writes the file and sends the change. Some fields use the keyboard, others a
 * picker panel, and txtCurrent tells scrollAbove which field must stay visible. The photo goes its
 * own way through disk, image picker or download, with m_photoGeneration deciding whether a late
 * decode may still be shown.
 */
#include "app/more/PersonalInfoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/Utility.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// The chosen label itself is what is saved, and the picker finds its preset row by comparing text.
// Rewording an entry means a value stored earlier no longer matches and presets no row.
const char* const kOccupations[] = { "技术人员", "管理人员", "服务人员", "学生", "其它" };
// Indexed by row number when a cell is built, so the order must follow the row constants and there
// must be at least RowCount entries.
const char* const kRowTitles[] = { "昵称:", "性别:", "生日:", "邮箱:", "地址:", "职业:", "爱好:" };
constexpr double kPanelHeight = 200;
constexpr double kCityHeight = 200;
constexpr double kSlide = 0.3;

std::string joinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The folder `root/<name>`, made private when missing.
std::string personalFolder(const std::string& root)
{
    const std::string folder = joinPath(root, PersonalInfoViewController::folderName());
    platform::Files::makeDirectories(folder, 0700);
    return folder;
}

// The photo is drawn within its row's box.
constexpr gfx::Size kPhotoBox { 70, 70 };

// The downloader holds its delegate; the form may go first.
class PhotoDownload : public DownloadHelperDelegate {
public:
    // Holds the form weakly, so a download still running does not keep a closed form alive; when
    // its data arrives after that, lock() yields null and the bytes are dropped.
    explicit PhotoDownload(std::weak_ptr<ui::ViewController> form)
        : m_form(std::move(form))
    {
    }
    void didReceiveData(DownloadHelper& helper, const platform::Data& data) override
    {
        if (auto form = std::dynamic_pointer_cast<PersonalInfoViewController>(m_form.lock()))
            form->didReceivePhoto(helper.urlString(), data);
    }
    void dataDownloadFailed(DownloadHelper& helper, const std::string&) override
    {
        // Reported by address rather than to the form, so the failure is noted even when the form
        // is gone. The flag tells an answer that was too large from other failures.
        picturecheck::fetchFailed(helper.urlString(), helper.answerTooLarge());
    }

private:
    std::weak_ptr<ui::ViewController> m_form;
};

} // namespace

PersonalInfoViewController::PersonalInfoViewController()
{
    // The handlers capture a plain this, which is valid only because the destructor removes the
    // observer. Registering here rather than in viewDidLoad means a notification can arrive before
    // there is a table, hence the null checks on personalInforTableView in the handlers.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::Keyboard::kWillShowNotification,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::Keyboard::kWillHideNotification,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });
    center.addObserver(this, kNotification, [this](const platform::Notification& n) { loadDataFromServer(n); });
}

PersonalInfoViewController::~PersonalInfoViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<PersonalInfoViewController> PersonalInfoViewController::initWithElement(
    const std::optional<platform::XmlElement>&)
{
    // loadStoredPhoto needs a form already owned by a shared_ptr, since its callback goes through
    // weak_from_this(); called from the constructor it would get an empty pointer. viewDidLoad
    // loads the photo again, which raises the generation, so an answer to this first load that
    // comes later is ignored.
    auto form = std::make_shared<PersonalInfoViewController>();
    form->loadStoredPhoto();
    return form;
}

std::string PersonalInfoViewController::folderName()
{
    // The phone number is tried first, then the user ID, and the first one usable as a single path
    // component names the folder. If neither is, for example when both are empty or contain a
    // slash, the default folder serves.
    for (const std::string& name : { Utility::getSelfPhoneNo(), Utility::getUserID() })
        if (platform::isPlainFileComponent(name))
            return name;
    return kDefaultFolder;
}

std::string PersonalInfoViewController::personalImg()
{
    // Asking for the path also creates the folder when it is missing, so a caller can write to the
    // result straight away.
    return joinPath(personalFolder(platform::DeviceRoot::documentsDirectory()), kPhotoFileName);
}

std::string PersonalInfoViewController::personalInfoPath()
{
    return joinPath(personalFolder(Utility::getDocumentsDirectory()), kInfoFileName);
}

void PersonalInfoViewController::removePersonalInfor()
{
    // The paths follow from folderName() at the moment of the call, so this must run while the
    // phone number and user ID are still those of the user whose files are to go. A file that does
    // not exist is no error here, and the folder itself stays.
    for (const std::string& path : { personalImg(), personalInfoPath() })
        std::remove(path.c_str());
}

double PersonalInfoViewController::photoScale(std::size_t pngBytes)
{
    // The factor is the limit divided by the size: a PNG of twice the limit gives 0.5, one exactly
    // at the limit gives 1.0 and is left alone. Both operands are converted to double because an
    // integer division would give 0 for each size above the limit.
    return pngBytes > kPhotoBytesLimit ? double(kPhotoBytesLimit) / double(pngBytes) : 1.0;
}

void PersonalInfoViewController::getCity(const std::string& text)
{
    // A previous address's parts must not preset the picker.
    location.reset();
    // Both parts are cleared and set together, so the caller finds either a full pair or none.
    subLocation.reset();
    if (auto parts = CitySelectView::splitPlace(text)) {
        location = parts->first;
        subLocation = parts->second;
    }
}

// Lifecycle.

void PersonalInfoViewController::loadView()
{
    RootViewController::loadView();
}

void PersonalInfoViewController::viewDidLoad()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString("CVInfo"));

    personalInforTableView = std::make_shared<ui::TableView>(
        ui::Rect(4, kBarHeight, screen.width() - 8, screen.height()), ui::TableViewStyle::Grouped);
    personalInforTableView->setBackgroundColor(ui::Color::clear());
    personalInforTableView->setDataSource(this);
    personalInforTableView->setDelegate(this);
    view()->addSubview(personalInforTableView);

    occupationArray.assign(std::begin(kOccupations), std::end(kOccupations));
    // Must exist before a birthday or occupation field is tapped, because showInputPanel uses it
    // without a check.
    timeInputView = std::make_unique<InputBgViewHandle>();
    timeInputView->setDelegate(this);
    loadData();
    personalInforTableView->reloadData();
}

void PersonalInfoViewController::loadData()
{
    loadStoredPhoto();
    // The stored fields are read with or without a photo: a form left empty
    // would save its empty rows over them. No request goes out, so there is
    // nothing to wait for when the file is missing.
    auto stored = platform::PropertyList::readFile(personalInfoPath());
    // A missing, unreadable or empty file leaves the members as they are.
    if (!stored || !stored->isDictionary() || stored->dictionary().empty())
        return;
    const platform::Dictionary& values = stored->dictionary();
    // A key that is absent or holds something other than a string reads as empty text, so an odd
    // entry in the file cannot stop the rest from loading.
    auto text = [&](const char* key) {
        auto found = values.find(key);
        return found != values.end() && found->second.isString() ? found->second.string() : std::string();
    };
    nameString = text("name");
    auto found = values.find("sex");
    // Folded to 0 or 1: a stored 2 becomes 1, and a missing key becomes 0.
    sex = found != values.end() && found->second.integerValue() != 0 ? 1 : 0;
    birthdayString = text("birthday");
    emailString = text("email");
    positionString = text("position");
    occupationString = text("occupation");
    appectiteString = text("appetite");
}

void PersonalInfoViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    resignAll();
}

void PersonalInfoViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    // Leaving the screen is what saves. The result is ignored, so a failed check does not hold the
    // user back: the toast appears and nothing is stored or sent.
    validateAndSave();
}

void PersonalInfoViewController::resignAll()
{
    // A field stays null until its row has been built, which may not have happened yet when the
    // view first appears.
    for (const auto& field : { nameTextField, birthdayTextField, emailTextField, positionTextField,
                               occupationTextField, appectiteTextField })
        if (field)
            field->resignFirstResponder();
}

bool PersonalInfoViewController::validateAndSave()
{
    auto toast = [](const char* text) { ui::Toast::show(text, ui::ToastPosition::Top, 70, 1.5); };
    // Without a built row the loaded value stands in for the field, so a row that was not created
    // does not count as an empty name.
    const std::string name = nameTextField ? nameTextField->text() : nameString;
    const std::string email = emailTextField ? emailTextField->text() : emailString;
    if (name.empty()) {
        toast(kEmptyNameText);
        return false;
    }
    // Checked after the empty case so that a name of blanks gets its own message. Only the first
    // failing check shows a toast.
    if (Utility::AllSpaceString(name)) {
        toast(kSpacesNameText);
        return false;
    }
    // The address is optional: an empty one passes, and the format matters only once something has
    // been typed.
    if (!email.empty() && !Utility::validateEmail(email)) {
        toast(kBadEmailText);
        return false;
    }
    saveData();
    sendChangeToServer();
    return true;
}

void PersonalInfoViewController::saveData()
{
    // Takes what the field shows, or the loaded value when the row was not built; otherwise saving
    // would blank details the user has not seen.
    auto text = [](const std::shared_ptr<ui::TextField>& field, const std::string& loaded) {
        return platform::Value(field ? field->text() : loaded);
    };
    const platform::Dictionary values {
        { "name", text(nameTextField, nameString) },
        { "sex", platform::Value(std::int64_t(sex)) },
        { "birthday", text(birthdayTextField, birthdayString) },
        { "email", text(emailTextField, emailString) },
        { "position", text(positionTextField, positionString) },
        { "occupation", text(occupationTextField, occupationString) },
        { "appetite", text(appectiteTextField, appectiteString) },
    };
    // Typed values survive a rebuilt row.
    nameString = values.at("name").string();
    birthdayString = values.at("birthday").string();
    emailString = values.at("email").string();
    positionString = values.at("position").string();
    occupationString = values.at("occupation").string();
    appectiteString = values.at("appetite").string();
    // The file is readable and writable by its owner only. A failed write is logged and does not
    // stop the caller, which goes on to send the change; the members already hold the new values.
    if (!platform::PropertyList::writeFile(personalInfoPath(), platform::Value(values), 0600))
        NSLOGEX("the personal information could not be written");
}

// Table.

int PersonalInfoViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    return section == 0 ? 1 : RowCount;
}

double PersonalInfoViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // The photo row leaves equal margins around the picture: 12 above, 70 for the photo and 12
    // below make 94. In the other rows a field from 10 to 35 fits within 40.
    return path.section == 0 ? 94 : 40;
}

std::shared_ptr<ui::TextField> PersonalInfoViewController::makeField(const std::string& value, bool doneKey)
{
    const double width = ui::Screen::main().bounds().width();
    // On a screen 320 wide the field starts at 60, is 245 wide and ends at 305, leaving 15 free on
    // the right.
    auto field = std::make_shared<ui::TextField>(ui::Rect(60, 10, width - 75, 25));
    field->setFont(ui::Font::system(16));
    field->setTextColor(ui::Color::black());
    field->setBackgroundColor(ui::Color::clear());
    // Without the delegate, textFieldShouldBeginEditing would not run, and the picker-backed
    // fields would open the keyboard.
    field->setDelegate(this);
    field->setText(value);
    // Birthday and occupation pass false, since their editing is refused and a picker fills them
    // in.
    if (doneKey) {
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    }
    return field;
}

std::shared_ptr<ui::TableViewCell> PersonalInfoViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path)
{
    const double width = ui::Screen::main().bounds().width();
    // A fresh cell is built on each call, and its field replaces the one in the member. After a
    // reload the members therefore refer to the new fields, filled from the string members.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::white());

    if (path.section == 0) {
        auto background = std::make_shared<ui::ImageView>(SkinManager::getImageWithName(kHeadBackground));
        cell->setBackgroundView(background);
        // The placeholder is stored in the member itself, so it stays until a decoded, picked or
        // downloaded photo replaces it and the row is reloaded.
        if (!image)
            image = SkinManager::getImageWithName(kHeadPlaceholder);
        auto photo = std::make_shared<ui::ImageView>(ui::Rect(200, 12, 70, 70));
        if (image && !image->isEmpty())
            photo->setImage(image->stretchable(5, 5));
        photo->setBackgroundColor(ui::Color::white());
        photo->setCornerRadius(10);
        photo->setClipsToBounds(true);
        cell->contentView().addSubview(photo);
        auto label = std::make_shared<ui::Label>(ui::Rect(20, 33, width - 75, 25));
        label->setText("设置头像");
        label->setFont(ui::Font::system(16));
        label->setTextColor(ui::Color::black());
        label->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(label);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }

    // A row outside the range is moved to the nearest valid one, so -1 gives the first title
    // instead of reading before the array.
    const int row = std::clamp(path.row, 0, RowCount - 1);
    cell->textLabel().setText(kRowTitles[row]);
    cell->textLabel().setFont(ui::Font::system(16));
    std::shared_ptr<ui::TextField> field;
    switch (row) {
    case NameRow:
        field = nameTextField = makeField(nameString, true);
        break;
    case SexRow: {
        // Puts the plain and the ticked picture on the same spot of one button; boyAction and
        // girlAction then choose which of the two is visible. The button is 50 wide while the
        // picture takes 18, so the first button spans 70 to 120 and the tappable area reaches
        // under its label at 95.
        auto makeBox = [&](double x, const char* box, const char* ticked, std::shared_ptr<ui::ImageView>& plain,
                           std::shared_ptr<ui::ImageView>& checked) {
            auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(x, 10, 50, 50));
            plain = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 18, 18));
            plain->setImage(SkinManager::getImageWithName(box));
            checked = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 18, 18));
            checked->setImage(SkinManager::getImageWithName(ticked));
            button->addSubview(plain);
            button->addSubview(checked);
            cell->contentView().addSubview(button);
            return button;
        };
        boyButton = makeBox(70, "userinfo_gender_male_checkbox.png", "userinfo_gender_male_checkbox_checked.png",
                            boyBox, boyTicked);
        girlButton = makeBox(135, "userinfo_gender_female_checkbox.png",
                             "userinfo_gender_female_checkbox_checked.png", girlBox, girlTicked);
        // The buttons belong to the form's own view tree, so a strong pointer in their handlers
        // would keep the form alive in a cycle.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        auto self = [weak] { return std::dynamic_pointer_cast<PersonalInfoViewController>(weak.lock()); };
        boyButton->addTarget(this, ui::TouchUpInside, [self](ui::Control&, ui::ControlEvent) {
            if (auto form = self())
                form->boyAction();
        });
        girlButton->addTarget(this, ui::TouchUpInside, [self](ui::Control&, ui::ControlEvent) {
            if (auto form = self())
                form->girlAction();
        });
        for (auto [x, text] : { std::pair { 95.0, "男" }, std::pair { 160.0, "女" } }) {
            auto label = std::make_shared<ui::Label>(ui::Rect(x, 8, 21, 22));
            label->setText(text);
            label->setFont(ui::Font::system(16));
            label->setTextColor(ui::Color::black());
            label->setBackgroundColor(ui::Color::clear());
            cell->contentView().addSubview(label);
        }
        // Runs after both makeBox calls, because the actions work on the image views stored there.
        // It brings the ticks in line with sex, which a rebuilt row would otherwise show with both
        // pictures of each button visible.
        if (sex != 0)
            girlAction();
        else
            boyAction();
        // Returns early because this row has no text field for the shared ending below to add.
        return cell;
    }
    case BirthdayRow:
        field = birthdayTextField = makeField(birthdayString, false);
        break;
    case EmailRow:
        field = emailTextField = makeField(emailString, true);
        break;
    case PositionRow:
        field = positionTextField = makeField(positionString, true);
        break;
    case OccupationRow:
        field = occupationTextField = makeField(occupationString, false);
        break;
    default:
        field = appectiteTextField = makeField(appectiteString, true);
        break;
    }
    cell->contentView().addSubview(field);
    return cell;
}

void PersonalInfoViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.section == 0)
        showPhotoChoice();
    table.deselectRowAtIndexPath(path, true);
}

void PersonalInfoViewController::boyAction()
{
    // The value is set before the null check, so the choice holds even when the row's pictures
    // have not been built.
    sex = 0;
    if (boyTicked && girlTicked && boyBox && girlBox) {
        boyTicked->setHidden(false);
        boyBox->setHidden(true);
        girlTicked->setHidden(true);
        girlBox->setHidden(false);
    }
}

void PersonalInfoViewController::girlAction()
{
    sex = 1;
    if (boyTicked && girlTicked && boyBox && girlBox) {
        boyTicked->setHidden(true);
        boyBox->setHidden(false);
        girlTicked->setHidden(false);
        girlBox->setHidden(true);
    }
}

// Editing.

void PersonalInfoViewController::scrollAbove(double limit, double duration, ui::AnimationCurve curve)
{
    // Called by the pickers and by keyboardWillShow; with no field chosen yet there is nothing to
    // bring into view.
    if (!txtCurrent || !personalInforTableView)
        return;
    // The limit is a height on the screen, so the field's rectangle must first leave the table's
    // scrolled coordinates to be comparable.
    const ui::Rect frame = txtCurrent->convertRectToView(txtCurrent->bounds(), nullptr);
    const double bottom = frame.origin.y + frame.height();
    if (bottom <= limit)
        return;
    // Kept before the move so that resumeTableViewContentOffset can undo it. The table scrolls by
    // just the hidden part: a field ending at 400 with the limit at 368 adds 32 to the offset.
    originalityOffset = personalInforTableView->contentOffset();
    const ui::Point target { originalityOffset.x, originalityOffset.y + (bottom - limit) };
    auto table = personalInforTableView;
    ui::Animation::animate(duration, 0, curve, [table, target] { table->setContentOffset(target); });
}

void PersonalInfoViewController::resumeTableViewContentOffset()
{
    if (!personalInforTableView)
        return;
    // The animation gets its own copies of the table pointer and the offset, so it does not depend
    // on the form still being there.
    auto table = personalInforTableView;
    const ui::Point offset = originalityOffset;
    ui::Animation::animate(kSlide, 0, ui::AnimationCurve::EaseInOut, [table, offset] { table->setContentOffset(offset); });
}

void PersonalInfoViewController::showInputPanel(const std::shared_ptr<ui::View>& picker)
{
    const double height = ui::Screen::main().bounds().height();
    // The panel's top edge is also the scroll limit: on a screen 568 high the panel starts at 368,
    // and a field that ends lower is moved up to that line.
    timeInputView->showWithFrame(ui::Rect(0, height - kPanelHeight, 320, kPanelHeight), picker);
    scrollAbove(height - kPanelHeight, kSlide, ui::AnimationCurve::EaseInOut);
}

bool PersonalInfoViewController::textFieldShouldBeginEditing(ui::TextField& field)
{
    // The previous field gives up its focus before txtCurrent changes, and open panels are put
    // away, so that two input methods are not on screen together. txtCurrent must be set before
    // the branches below, because scrollAbove measures it.
    if (txtCurrent && txtCurrent != &field)
        txtCurrent->resignFirstResponder();
    txtCurrent = &field;
    if (timeInputView && !timeInputView->hidden())
        timeInputView->removeInputBgView();
    if (m_cityview && !m_cityview->hidden())
        m_cityview->hiddenSelf();

    const ui::Rect screen = ui::Screen::main().bounds();
    if (&field == positionTextField.get()) {
        // Drops a layer left from an earlier tap; otherwise a second one would be stacked on it
        // and the member could remove only the newer.
        removeDimmingLayer();
        m_backBgView = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width(), screen.height()));
        m_backBgView->setBackgroundColor(ui::Color::black());
        m_backBgView->setAlpha(0.5);
        view()->addSubview(m_backBgView);
        if (!m_cityview) {
            // Created once and placed just below the screen's lower edge, so that its first
            // appearance slides in from there.
            m_cityview = CitySelectView::initWithFrame(ui::Rect(0, screen.height(), screen.width(), kCityHeight));
            m_cityview->setDelegate(this);
            view()->addSubview(m_cityview);
        }
        getCity(field.text());
        // Presets only names the picker lists; others leave its choice.
        if (location && subLocation)
            m_cityview->setLocalSubLocal(location, subLocation);
        // The dimming view was just added on top, so a city picker kept from an earlier tap would
        // lie beneath it without this.
        view()->bringSubviewToFront(m_cityview.get());
        auto city = m_cityview;
        const ui::Rect rest(0, screen.height() - city->frame().height(), city->frame().width(), city->frame().height());
        ui::Animation::animate(kSlide, 0, ui::AnimationCurve::EaseInOut, [city, rest] { city->setFrame(rest); });
        m_cityview->setHidden(false);
        scrollAbove(rest.origin.y, kSlide, ui::AnimationCurve::EaseInOut);
        // Refusing to begin editing keeps the keyboard away; the text is set later by
        // selectedCity. The birthday and occupation branches return false for the same reason.
        return false;
    }
    if (&field == birthdayTextField.get()) {
        if (!timePickerView) {
            timePickerView = std::make_shared<ui::DatePicker>(ui::Rect(0, 41, 320, 120));
            timePickerView->setDatePickerMode(ui::DatePickerMode::Date);
            // Set when the picker is first made, so days after that moment cannot be chosen as a
            // birthday.
            timePickerView->setMaximumDate(platform::Date { platform::Clock::now() });
        }
        // Text that does not parse, such as an empty field, leaves the picker on the date it
        // already has.
        if (auto date = Utility::dateFromString(field.text()))
            timePickerView->setDate(platform::Date { *date });
        timePickerView->setHidden(false);
        showInputPanel(timePickerView);
        return false;
    }
    if (&field == occupationTextField.get()) {
        if (!occupationPickerView) {
            occupationPickerView = std::make_shared<ui::PickerView>(ui::Rect(0, 41, 320, 120));
            occupationPickerView->setShowsSelectionIndicator(true);
            occupationPickerView->setDataSource(this);
            occupationPickerView->setDelegate(this);
        }
        auto found = std::find(occupationArray.begin(), occupationArray.end(), field.text());
        // A text that is not in the list leaves the wheel where it was.
        if (found != occupationArray.end())
            occupationPickerView->selectRow(int(found - occupationArray.begin()), 0, true);
        showInputPanel(occupationPickerView);
        return false;
    }
    // The remaining fields are typed into; their scrolling follows when keyboardWillShow reports
    // the keyboard's position.
    return true;
}

bool PersonalInfoViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

bool PersonalInfoViewController::textFieldShouldEndEditing(ui::TextField& field)
{
    // A name above the limit keeps the field in editing. Length is counted in UTF-16 units, so a
    // character outside the basic plane, such as many emoji, counts as two.
    return &field != nameTextField.get() || platform::text::utf16Length(field.text()) <= kNameLimit;
}

void PersonalInfoViewController::textFieldDidEndEditing(ui::TextField& field)
{
    field.resignFirstResponder();
}

bool PersonalInfoViewController::textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field,
                                                                                         ui::TextRange,
                                                                                         const std::string& text)
{
    if (&field != nameTextField.get())
        return true;
    // Signed numbers are needed because an empty replacement, a deletion, counts as -1: in an
    // empty field the sum is -1, which an unsigned type would turn into a huge value and refuse.
    // At the limit a deletion passes, while one more character does not.
    const long long current = (long long)platform::text::utf16Length(field.text());
    const long long added = text.empty() ? -1 : (long long)platform::text::utf16Length(text);
    return current + added <= (long long)kNameLimit;
}

void PersonalInfoViewController::keyboardWillShow(const platform::Notification& notification)
{
    // The limit is the top edge of the keyboard at its final position, and the table moves in the
    // keyboard's own time so both arrive together.
    scrollAbove(ui::Keyboard::endFrameOf(notification.userInfo).origin.y,
                ui::Keyboard::animationDurationOf(notification.userInfo), ui::AnimationCurve::EaseIn);
}

void PersonalInfoViewController::keyboardWillHide(const platform::Notification& notification)
{
    if (!personalInforTableView)
        return;
    const double duration = ui::Keyboard::animationDurationOf(notification.userInfo);
    auto table = personalInforTableView;
    // Goes to the top of the table, not to the offset that scrollAbove stored.
    ui::Animation::animate(duration, 0, ui::AnimationCurve::EaseIn, [table] { table->setContentOffset({ 0, 0 }); });
}

// Pickers.

int PersonalInfoViewController::pickerViewNumberOfRowsInComponent(ui::PickerView&, int)
{
    return int(occupationArray.size());
}

std::string PersonalInfoViewController::pickerViewTitleForRowForComponent(ui::PickerView&, int row, int)
{
    return row >= 0 && std::size_t(row) < occupationArray.size() ? occupationArray[std::size_t(row)] : "";
}

void PersonalInfoViewController::pickerViewDidSelectRowInComponent(ui::PickerView&, int row, int)
{
    // Writes the label as soon as the wheel settles, before Done is pressed. The bounds check
    // covers a row number that does not belong to the list.
    if (occupationTextField && row >= 0 && std::size_t(row) < occupationArray.size())
        occupationTextField->setText(occupationArray[std::size_t(row)]);
}

void PersonalInfoViewController::onDone(InputBgViewHandle& panel)
{
    // One panel serves both pickers, so the view it currently holds tells which field to fill. The
    // null check keeps an empty panel from matching a picker that has not been created yet.
    const ui::View* shown = panel.aPassView().get();
    if (shown && shown == occupationPickerView.get() && occupationTextField) {
        // Read again here because a wheel the user did not turn reports no selection; Done on the
        // row first shown must still fill the field.
        const int row = occupationPickerView->selectedRowInComponent(0);
        if (row >= 0 && std::size_t(row) < occupationArray.size())
            occupationTextField->setText(occupationArray[std::size_t(row)]);
    } else if (shown && shown == timePickerView.get() && birthdayTextField) {
        // The text written here is what dateFromString parses to preset the picker at the next
        // tap.
        birthdayTextField->setText(Utility::stringFromDate(timePickerView->date().secondsSinceEpoch));
    }
    resumeTableViewContentOffset();
    panel.removeInputBgView();
}

void PersonalInfoViewController::onCancel(InputBgViewHandle&)
{
    resumeTableViewContentOffset();
}

void PersonalInfoViewController::removeDimmingLayer()
{
    // May be called with no layer present, as happens at the first tap on the address field.
    if (m_backBgView)
        m_backBgView->removeFromSuperview();
    m_backBgView.reset();
}

void PersonalInfoViewController::selectedCity(const std::string& city)
{
    removeDimmingLayer();
    if (positionTextField)
        positionTextField->setText(city);
    resumeTableViewContentOffset();
}

void PersonalInfoViewController::cancelAction(ui::Control*)
{
    removeDimmingLayer();
    resumeTableViewContentOffset();
}

// Photo.

void PersonalInfoViewController::showPhotoChoice()
{
    // The order of the two titles fixes the indices that actionSheetClickedButtonAtIndex compares:
    // 0 opens the photo library, 1 the camera. Other indices do nothing.
    photoSheet = std::make_shared<ui::ActionSheet>(kSheetTitle, this, platform::Bundle::localizedString("CVCancel"),
                                                   std::string(), std::vector<std::string> { "相册", "拍照" });
    if (ui::Window* window = ui::Window::keyWindow())
        photoSheet->showInView(*window);
    else
        photoSheet->showInView(*view());
    resignAll();
}

void PersonalInfoViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index)
{
    if (index == 0)
        openPicker(platform::ImageSource::PhotoLibrary);
    else if (index == 1)
        openPicker(platform::ImageSource::Camera);
}

void PersonalInfoViewController::openPicker(platform::ImageSource source)
{
    // A device without the requested source, for example without a camera, gets no picker and no
    // message.
    if (!ui::ImagePickerController::isSourceTypeAvailable(source))
        return;
    NSLOGEX(source == platform::ImageSource::Camera ? "personal photo: camera" : "personal photo: library");
    auto picker = ui::ImagePickerController::create();
    picker->setSourceType(source);
    picker->setAllowsEditing(true);
    picker->setDelegate(this);
    picker->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
    // Holds the picker until it reports a choice or a cancel, where the member is reset.
    imagePicker = picker;
    presentViewController(picker, true);
}

void PersonalInfoViewController::storePhoto(const std::shared_ptr<ui::Image>& picked)
{
    std::shared_ptr<ui::Image> photo = picked;
    // The caller has already ruled out a null or empty picture. The size that counts is that of
    // the encoded PNG, and scaling is tried once; if it yields nothing usable, the original is
    // kept.
    const std::size_t length = photo->pngData().size();
    if (const double factor = photoScale(length); factor < 1.0)
        if (auto scaled = Utility::scaleImageToScale(photo, factor); scaled && !scaled->isEmpty())
            photo = scaled;
    // Makes a decode of the old file that is still running count as outdated, so it cannot replace
    // the photo just picked.
    ++m_photoGeneration;
    image = photo->stretchable(5, 5);
    // Encoded from the photo itself after scaling, and the same bytes go to the file and to the
    // server. The vector must outlive the write, which only views its memory.
    const std::vector<std::uint8_t> png = photo->pngData();
    const std::string path = personalImg();
    std::remove(path.c_str());
    platform::Files::writeAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                                     0600, platform::Files::Parent::MakePrivate);
    sendImageChangeToServer(png);
    reloadPhotoRow();
}

void PersonalInfoViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                                                    const ui::PickedMedia& info)
{
    // Keeps the form alive to the end of the method, since dismissing the picker may release the
    // last other reference to it.
    auto keep = shared_from_this();
    // The user's crop wins; the original is used when no edited picture came back.
    const auto& picked = info.editedImage ? info.editedImage : info.originalImage;
    if (picked && !picked->isEmpty())
        storePhoto(picked);
    picker.dismissViewControllerAnimated(true);
    // Comes last because the picker parameter may refer to the very object this member owns.
    imagePicker.reset();
}

void PersonalInfoViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    auto keep = shared_from_this();
    picker.dismissViewControllerAnimated(true);
    imagePicker.reset();
}

void PersonalInfoViewController::loadStoredPhoto()
{
    // Decoded on a worker; the placeholder shows until then. A photo picked
    // or fetched meanwhile is newer and stays.
    const int generation = ++m_photoGeneration;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    image = picturecheck::picture(personalImg(), gfx::ImageKind::Small, kPhotoBox,
                                  [weak, generation](std::shared_ptr<gfx::Image> ready) {
                                      // Suppose this load took number 3 and a photo is picked
                                      // meanwhile, raising the counter to 4: the callback still
                                      // carries 3, sees the difference and leaves the newer
                                      // picture. A file that could not be decoded arrives as null
                                      // and changes nothing.
                                      auto form = std::dynamic_pointer_cast<PersonalInfoViewController>(weak.lock());
                                      if (!form || !ready || form->m_photoGeneration != generation)
                                          return;
                                      form->image = std::move(ready);
                                      form->reloadPhotoRow();
                                  });
}

void PersonalInfoViewController::reloadPhotoRow()
{
    // Reloads the photo row alone, so the text fields are not rebuilt while the user may be typing
    // in them. Before viewDidLoad there is no table, and the picture is shown when the row is
    // first built.
    if (personalInforTableView)
        personalInforTableView->reloadRowsAtIndexPaths({ ui::IndexPath { 0, 0 } }, ui::TableViewRowAnimation::None);
}

void PersonalInfoViewController::didReceivePhoto(const std::string& address, const platform::Data& data)
{
    // The check runs on a worker and may end after the form has closed, so the form is again held
    // weakly. The address travels along because photoChecked passes it on when storing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    picturecheck::checkOnWorker(data, "personal picture",
                                [weak, address](const picturecheck::Checked& checked, const platform::Data& bytes) {
                                    if (auto form = std::dynamic_pointer_cast<PersonalInfoViewController>(weak.lock()))
                                        form->photoChecked(address, bytes, checked.image);
                                },
                                gfx::ImageKind::Small, kPhotoBox);
}

void PersonalInfoViewController::photoChecked(const std::string& address, const platform::Data& data,
                                              const std::shared_ptr<ui::Image>& picture)
{
    if (!picture)
        return; // a page of error text is no photo
    // The picture is shown only after it has been stored; if that fails, the photo already there
    // stays on screen and the generation does not move.
    if (!picturecheck::store(personalImg(), data, address, kPhotoBox, picture))
        return;
    ++m_photoGeneration;
    image = picture;
    reloadPhotoRow();
}

// The notification: only the form's own keys that are present are taken, so
// the account's person-detail answer, which holds none, changes nothing.
void PersonalInfoViewController::loadDataFromServer(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    auto face = info.find("face");
    // An address that brought no photo twice keeps the one there is.
    if (face != info.end() && face->second.isString() && !face->second.string().empty()
        && picturecheck::beginFetch(face->second.string())) {
        // The delegate is attached before start() so that no answer can come without a receiver.
        // beginFetch stands last in the condition above and is therefore asked only about a
        // non-empty address.
        downloadhelper = DownloadHelper::initWithUrl(face->second.string());
        m_downloadDelegate = std::make_shared<PhotoDownload>(weak_from_this());
        downloadhelper->setDelegate(m_downloadDelegate);
        downloadhelper->start();
    }
    bool changed = false;
    // An empty string that is present is taken too and clears the value; an absent key or one of
    // another type leaves it alone.
    auto take = [&](const char* key, std::string& value) {
        auto found = info.find(key);
        if (found == info.end() || !found->second.isString())
            return;
        value = found->second.string();
        changed = true;
    };
    take("name", nameString);
    take("birthday", birthdayString);
    take("email", emailString);
    take("position", positionString);
    take("occupation", occupationString);
    take("appetite", appectiteString);
    // Stricter than loadData: a sex sent as text is ignored here and the current choice stays.
    if (auto found = info.find("sex"); found != info.end() && found->second.isNumber()) {
        sex = found->second.integerValue() != 0 ? 1 : 0;
        changed = true;
    }
    // One reload after all keys have been taken rebuilds the rows from the updated members; with
    // nothing taken, the fields stay untouched.
    if (changed && personalInforTableView)
        personalInforTableView->reloadData();
}

void registerPersonalInfoScreen()
{
    // Registers the form under one name in two places: by class for screens opened by name, and
    // with a factory that goes through initWithElement for those opened from an XML element.
    ui::ScreenRegistry::registerClass<PersonalInfoViewController>(PersonalInfoViewController::kClassName);
    ElementScreens::registerFactory(PersonalInfoViewController::kClassName,
                                    [](const platform::XmlElement& element) -> std::shared_ptr<ui::ViewController> {
                                        return PersonalInfoViewController::initWithElement(element);
                                    });
}
