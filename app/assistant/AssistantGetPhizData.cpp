/*
 * Keeps, for each emoticon code, the file names of its pictures, and brings the pictures
 * themselves to disk. A posted emoticon enters at refreshData, which compares its names with the
 * stored ones, removes files no longer named and starts downLoadImage. That leaves the address
 * being fetched at the head of the queue, where didReceiveData looks for it; an arrived picture
 * passes a decode check and ends in pictureChecked. The object must be owned by a shared_ptr,
 * since the download steps call shared_from_this.
 */
#include "app/assistant/AssistantGetPhizData.h"

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantPhizItem.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::shared_ptr<AssistantGetPhizData> gPhizData;

// Anything but an array gives an empty list, and entries that are not strings are dropped, so a
// missing setting reads as no entries.
std::vector<std::string> texts(const platform::Value& value)
{
    std::vector<std::string> out;
    if (value.isArray())
        for (const platform::Value& entry : value.array())
            if (entry.isString())
                out.push_back(entry.string());
    return out;
}

platform::Array values(const std::vector<std::string>& list)
{
    return platform::Array(list.begin(), list.end());
}

// A file of "phizimages" with a plain name; never a folder or anything outside.
std::optional<std::string> pictureFile(const std::string& name)
{
    if (!platform::isPlainFileComponent(name))
        return std::nullopt;
    return AssistantGetPhizData::pictureFolder() + "/" + name;
}

bool isFile(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link counts as no file here: refreshData does
    // not unlink it and downLoadImage does not take it for a picture already on disk.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

const std::vector<std::string>& AssistantGetPhizData::seedCodes()
{
    static const std::vector<std::string> codes { "[hehe]",  "[liulei]", "[keai]",    "[taozui]",     "[shihuai]",
                                                  "[haixiu]", "[xin]",    "[tiaopi]",  "[deyi]",       "[choumei]",
                                                  "[zhayan]", "[gaoxing]", "[haixiu-ing]", "[chunyin]" };
    return codes;
}

// Dropping the separators turns an address into a single file name: "a:/b/c.png" becomes
// "abc.png". Addresses that differ only in these characters share a file.
std::string AssistantGetPhizData::flattenedName(const std::string& url)
{
    std::string name;
    for (char c : url)
        if (c != '/' && c != ':')
            name += c;
    return name;
}

std::string AssistantGetPhizData::pictureFolder()
{
    return Utility::getDocumentsDirectory() + "/" + kPictureFolderName;
}

std::shared_ptr<AssistantGetPhizData> AssistantGetPhizData::shareAssistantGetPhizData()
{
    if (!gPhizData)
        gPhizData = std::make_shared<AssistantGetPhizData>();
    return gPhizData;
}

void AssistantGetPhizData::attemptDealloc()
{
    gPhizData.reset();
}

AssistantGetPhizData::AssistantGetPhizData()
{
    // The handler holds a plain this, so the destructor has to remove the observer before the
    // object is gone.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AssistantAdapter::kGetPhizNotification,
        [this](const platform::Notification& notification) { refreshData(notification.userInfo); });
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.objectForKey(kCodesKey).isNull())
        defaults.setObjectForKey(values(seedCodes()), kCodesKey);
    m_codes = texts(defaults.objectForKey(kCodesKey));
    requestAssistantData();
}

AssistantGetPhizData::~AssistantGetPhizData()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void AssistantGetPhizData::addPhiz(const std::string& code)
{
    auto& defaults = platform::UserDefaults::standard();
    // The duplicate test reads the defaults, not m_codes, and returns before either list is
    // touched, so a known code is added to neither.
    std::vector<std::string> known = texts(defaults.objectForKey(kCodesKey));
    if (std::find(known.begin(), known.end(), code) != known.end())
        return;
    known.push_back(code);
    defaults.setObjectForKey(values(known), kCodesKey);
    m_codes.push_back(code);
    if (m_index + 1 == m_codes.size())
        requestAssistantData();
}

void AssistantGetPhizData::refreshData(const platform::Dictionary& userInfo)
{
    const auto item = userInfoObject<AssistantPhizItem>(userInfo, "dataDetail");
    // A missing error code is unequal to "0" as well and ends here with the failures.
    if (userInfoString(userInfo, "iErrorCode") != "0" || !item) {
        requestAssistantData();
        return;
    }
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.objectForKey(kStoreKey).isDictionary())
        defaults.setObjectForKey(platform::Dictionary {}, kStoreKey);
    // This is a copy; changes to it last only because it is set again under kStoreKey below.
    platform::Dictionary store = defaults.objectForKey(kStoreKey).dictionary();

    std::vector<std::string> urls { item->phiz_url };
    urls.insert(urls.end(), item->gif_images.begin(), item->gif_images.end());
    std::vector<std::string> names;
    for (const std::string& url : urls)
        names.push_back(flattenedName(url));
    // The last named is fetched first.
    m_queue.add(std::vector<std::string>(urls.rbegin(), urls.rend()));

    const auto stored = store.find(item->phiz_code);
    const std::vector<std::string> old = stored == store.end() ? std::vector<std::string> {} : texts(stored->second);
    // Order counts in this comparison: stored {a, b} against new {b, a} is a change, though no
    // file is removed then because both names are still wanted.
    if (stored != store.end() && old == names) {
        requestAssistantData();
        return;
    }
    NSLOGEX("emoticon %s changed", item->phiz_code.c_str());
    // With old {a, b, c} and new {a, c, d} only b is unlinked.
    for (const std::string& name : old) {
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        const auto path = pictureFile(name);
        if (path && isFile(*path))
            ::unlink(path->c_str());
    }
    store[item->phiz_code] = values(names);
    defaults.setObjectForKey(store, kStoreKey);
    downLoadImage();
}

// Starts at most one fetch. Addresses whose picture is on disk, whose name is not plain or whose
// fetch is refused are popped in the same pass, so the loop ends either with a fetch running and
// its address at the head, or with an empty queue.
void AssistantGetPhizData::downLoadImage()
{
    if (m_queue.busy())
        return;
    while (!m_queue.empty()) {
        const std::string url = m_queue.head();
        NSLOGEX("download Url:%s", url.c_str());
        const auto path = pictureFile(flattenedName(url));
        // Not when on disk already, or named so that it would not be one file here.
        if (path && !isFile(*path) && m_queue.fetch(shared_from_this(), url))
            return;
        m_queue.pop();
    }
}

void AssistantGetPhizData::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    if (!m_queue.fetching(helper))
        return;
    const std::string url = m_queue.head();
    // The pending check holds only a weak pointer, so it does not keep the object alive; a result
    // that comes after the object is gone is dropped.
    std::weak_ptr<AssistantGetPhizData> weak = weak_from_this();
    m_queue.check(data, "emoticon picture " + flattenedName(url),
                  [weak, url](const picturecheck::Checked& checked, const platform::Data& bytes) {
                      if (auto self = weak.lock())
                          self->pictureChecked(url, bytes, checked.decodes());
                  },
                  gfx::ImageKind::Small);
}

void AssistantGetPhizData::pictureChecked(const std::string& url, const platform::Data& data, bool decodes)
{
    m_queue.checked(url);
    const auto path = pictureFile(flattenedName(url));
    if (decodes && path) {
        if (!picturecheck::store(*path, data, url))
            RAVO_LOG_ERROR("emoticon picture not written: %s", path->c_str());
    }
    if (m_queue.empty())
        requestAssistantData();
    else
        m_queue.nextLater(shared_from_this());
}

void AssistantGetPhizData::dataDownloadFailed(DownloadHelper& helper, const std::string& reason)
{
    if (!m_queue.fetching(helper))
        return;
    RAVO_LOG_WARN("emoticon picture %s not fetched: %s", helper.urlString().c_str(), reason.c_str());
    m_queue.fetchFailed(helper);
    // The address is given up rather than tried again here, so one that fails does not hold up
    // those behind it.
    m_queue.pop();
    m_queue.nextLater(shared_from_this());
}
