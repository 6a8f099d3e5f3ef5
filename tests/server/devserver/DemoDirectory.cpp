/*
 * Generates a whole company of departments and people from a fixed seed and answers structure,
 * team, detail and search requests about it. The constructor builds in a set order: departments
 * and persons from the plan, then the counts, then the demo user's reports, and last the lookup
 * maps, which need the final manager ids. After that the const methods read the finished lists
 * through indexes and pointers and turn entries into JSON nodes whose key names vary by answer.
 * Each random draw moves its stream on, so adding, dropping or reordering draws or table rows
 * changes the people generated afterwards.
 */
#include "tests/server/devserver/DemoDirectory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "tests/server/devserver/DemoContent.h"

namespace devserver {

namespace {

// The generator's seed: the same directory on every start.
constexpr std::uint32_t kSeed = 20261216;

// `pinyin` must be non-empty lower-case ASCII: its first letter becomes an initial, and search()
// compares names made from it with a lower-cased key.
struct Syllable {
  const char* text;
  const char* pinyin;
};

// A draw picks a row by its remainder modulo the table size, so adding or moving a row changes the
// generated directory. Two rows may share a pinyin (徐 and 许 are both "xu"); Generator::name()
// numbers the user names that clash.
constexpr std::array kSurnames{
    Syllable{"王", "wang"},  Syllable{"李", "li"},     Syllable{"张", "zhang"},  Syllable{"刘", "liu"},
    Syllable{"陈", "chen"},  Syllable{"杨", "yang"},   Syllable{"黄", "huang"},  Syllable{"赵", "zhao"},
    Syllable{"吴", "wu"},    Syllable{"周", "zhou"},   Syllable{"徐", "xu"},     Syllable{"孙", "sun"},
    Syllable{"马", "ma"},    Syllable{"朱", "zhu"},    Syllable{"胡", "hu"},     Syllable{"郭", "guo"},
    Syllable{"何", "he"},    Syllable{"高", "gao"},    Syllable{"林", "lin"},    Syllable{"罗", "luo"},
    Syllable{"郑", "zheng"}, Syllable{"梁", "liang"},  Syllable{"谢", "xie"},    Syllable{"宋", "song"},
    Syllable{"唐", "tang"},  Syllable{"许", "xu"},     Syllable{"韩", "han"},    Syllable{"冯", "feng"},
    Syllable{"邓", "deng"},  Syllable{"曹", "cao"},    Syllable{"彭", "peng"},   Syllable{"曾", "zeng"},
    Syllable{"肖", "xiao"},  Syllable{"田", "tian"},   Syllable{"董", "dong"},   Syllable{"潘", "pan"},
    Syllable{"袁", "yuan"},  Syllable{"蔡", "cai"},    Syllable{"蒋", "jiang"},  Syllable{"余", "yu"},
};

constexpr std::array kGivenNames{
    Syllable{"伟", "wei"},    Syllable{"芳", "fang"},   Syllable{"娜", "na"},     Syllable{"敏", "min"},
    Syllable{"静", "jing"},   Syllable{"丽", "li"},     Syllable{"强", "qiang"},  Syllable{"磊", "lei"},
    Syllable{"军", "jun"},    Syllable{"洋", "yang"},   Syllable{"勇", "yong"},   Syllable{"艳", "yan"},
    Syllable{"杰", "jie"},    Syllable{"娟", "juan"},   Syllable{"涛", "tao"},    Syllable{"明", "ming"},
    Syllable{"超", "chao"},   Syllable{"秀", "xiu"},    Syllable{"霞", "xia"},    Syllable{"平", "ping"},
    Syllable{"刚", "gang"},   Syllable{"桂", "gui"},    Syllable{"华", "hua"},    Syllable{"建", "jian"},
    Syllable{"国", "guo"},    Syllable{"文", "wen"},    Syllable{"辉", "hui"},    Syllable{"鹏", "peng"},
    Syllable{"玲", "ling"},   Syllable{"婷", "ting"},   Syllable{"雪", "xue"},    Syllable{"琳", "lin"},
    Syllable{"晨", "chen"},   Syllable{"宇", "yu"},     Syllable{"浩", "hao"},    Syllable{"凯", "kai"},
    Syllable{"欣", "xin"},    Syllable{"怡", "yi"},     Syllable{"佳", "jia"},    Syllable{"思", "si"},
    Syllable{"嘉", "jia"},    Syllable{"子", "zi"},     Syllable{"志", "zhi"},    Syllable{"海", "hai"},
    Syllable{"春", "chun"},   Syllable{"晓", "xiao"},   Syllable{"俊", "jun"},    Syllable{"博", "bo"},
    Syllable{"雨", "yu"},     Syllable{"梦", "meng"},   Syllable{"丹", "dan"},    Syllable{"斌", "bin"},
};

constexpr std::array kMobilePrefixes{"135", "136", "137", "138", "139", "150", "151", "152",
                                     "158", "159", "182", "186", "187", "188", "189"};

struct Place {
  const char* name;
  const char* officePrefix;  // area code and exchange; four digits follow
};

constexpr Place kBeijing{"北京总部", "010-8888"};
constexpr Place kShanghai{"上海分公司", "021-6666"};
constexpr Place kGuangzhou{"广州分公司", "020-3888"};
constexpr Place kChengdu{"成都研发中心", "028-6555"};

// `place` points at one of the constants above. `stations` needs at least two entries, since
// ordinary staff draw from those after the first and the draw divides by their number.
struct DepartmentPlan {
  const char* name;
  int persons;  // generated ones, besides the fixed people
  const Place* place;
  std::vector<const char*> stations;  // the first is the manager's
};

struct DivisionPlan {
  const char* name;
  const char* head;  // the station of the division's head
  const Place* place;
  std::vector<DepartmentPlan> departments;
};

// Position decides the ids: divisions count from "11" and departments add two digits, so 研发部 is
// "1101" and 销售一部 "1202". Moving an entry renumbers its neighbours. The person counts add up to
// kPlannedGenerated and have to be changed together with it.
const std::vector<DivisionPlan>& plan() {
  static const std::vector<DivisionPlan> divisions{
      {"技术中心", "技术总监", &kBeijing,
       {{"研发部", 36, &kBeijing, {"研发经理", "软件工程师", "高级软件工程师", "架构师", "前端工程师"}},
        {"测试部", 22, &kChengdu, {"测试经理", "测试工程师", "高级测试工程师", "自动化测试工程师"}},
        {"运维部", 16, &kBeijing, {"运维经理", "运维工程师", "系统管理员", "网络工程师"}},
        {"产品部", 18, &kBeijing, {"产品总监", "产品经理", "产品助理", "需求分析师"}},
        {"设计部", 14, &kChengdu, {"设计主管", "视觉设计师", "交互设计师"}}}},
      {"市场营销中心", "营销总监", &kShanghai,
       {{"市场部", 20, &kShanghai, {"市场经理", "市场专员", "品牌专员", "活动策划"}},
        {"销售一部", 26, &kShanghai, {"销售经理", "客户经理", "销售代表", "销售助理"}},
        {"销售二部", 28, &kGuangzhou, {"销售经理", "客户经理", "销售代表", "销售助理"}},
        {"客户服务部", 26, &kShanghai, {"客服主管", "客服专员", "售后工程师"}}}},
      {"财务中心", "财务总监", &kBeijing,
       {{"财务部", 18, &kBeijing, {"财务经理", "会计", "出纳", "财务分析师"}},
        {"审计部", 10, &kBeijing, {"审计经理", "审计专员"}},
        {"投资部", 10, &kShanghai, {"投资总监", "投资经理", "投资分析师"}}}},
      {"人力行政中心", "人力行政总监", &kBeijing,
       {{"人力资源部", 16, &kBeijing, {"人力资源经理", "招聘专员", "薪酬专员", "培训专员"}},
        {"行政部", 18, &kBeijing, {"行政经理", "行政专员", "前台", "司机"}},
        {"法务部", 8, &kBeijing, {"法务经理", "法务专员"}}}},
      {"运营中心", "运营总监", &kGuangzhou,
       {{"采购部", 16, &kGuangzhou, {"采购经理", "采购专员", "供应商管理专员"}},
        {"物流部", 24, &kGuangzhou, {"物流经理", "仓储主管", "物流专员", "调度员"}},
        {"质量管理部", 14, &kGuangzhou, {"质量经理", "质量工程师", "质检员"}},
        {"生产部", 44, &kGuangzhou, {"生产经理", "生产主管", "工艺工程师", "班组长", "操作员"}}}},
  };
  return divisions;
}

// The people the account records, the events and later answers name.
struct FixedPerson {
  const char* id;
  const char* name;
  const char* userName;
  const char* initials;
  const char* station;
  // Has to equal a department name in the plan exactly; with no match the person is never added.
  const char* department;
  const char* mobile;
  const char* office;
};

// The ids stay below kFirstGeneratedId, and the office lines end in 1000 to 1004, below the 2001
// at which generated ones start, so neither can clash with a generated person.
constexpr std::array kFixedPeople{
    FixedPerson{"10000", "李四", "lisi", "ls", "研发经理", "研发部", "13900139000", "010-88881000"},
    FixedPerson{content::kUserId, "张三", "zhangsan", "zs", "软件工程师", "研发部", "13800138000", "010-88881001"},
    FixedPerson{"10002", "王五", "wangwu", "ww", "高级软件工程师", "研发部", "13700137000", "010-88881002"},
    FixedPerson{"10003", "赵六", "zhaoliu", "zl", "软件工程师", "研发部", "13600136000", "010-88881003"},
    FixedPerson{"10004", "钱七", "qianqi", "qq", "客户经理", "销售一部", "13500135000", "021-66661004"},
};

// Generated ids are this plus the person's index. The fixed people take up indexes as well, which
// leaves gaps: 10100 and 10101 are the first division's head and assistant, four fixed people
// follow, and the next generated id is 10106.
constexpr int kFirstGeneratedId = 10100;

// The persons the plan above makes with its own counts: the generated ones,
// a head and an assistant per division and the fixed people.
constexpr int kPlannedGenerated = 384;
// 384 generated, ten heads and assistants for the five divisions and five fixed people make 399,
// the size at which the plan's counts are used unchanged.
constexpr int kPlannedPersons = kPlannedGenerated + 2 * 5 + static_cast<int>(kFixedPeople.size());

// A department larger than this keeps its manager and kStaff persons and
// splits the rest into groups of about kGroupSize.
constexpr int kSplitAbove = 100;
constexpr int kStaff = 10;
constexpr int kGroupSize = 80;

// Office lines per place run from 2001 to this; those generated later have
// none (and none reaches the public numbers' 6000s).
constexpr int kLastOfficeLine = 5999;

constexpr std::array kLatinGivenNames{"David", "Linda", "Kevin", "Grace", "Tony",   "Helen",
                                      "Jason", "Cindy", "Peter", "Amy",   "Frank", "Sophie"};

// For 0 to 99 only, as the tens index a ten-entry table. The teens have no leading 一: 10 gives 十,
// 12 gives 十二, 20 gives 二十 and 35 gives 三十五; 0 gives an empty string.
std::string chineseNumeral(int n) {
  static constexpr std::array kDigits{"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (n < 10) return kDigits[static_cast<size_t>(n)];
  return std::string(n >= 20 ? kDigits[static_cast<size_t>(n / 10)] : "") + "十" + kDigits[static_cast<size_t>(n % 10)];
}

// Draws names, numbers and states and remembers what it has given out, so one instance must serve
// the whole directory: a second one would start the same sequence again and repeat its user names.
class Generator {
 public:
  // The variety (second numbers, Latin names) draws from a stream of its
  // own, so the main sequence is the same with or without it.
  Generator() : random_(kSeed), variety_(kSeed + 1) {
    // Reserves the fixed people's mobiles and user names before the first draw. 李 with 思 also
    // spells "lisi", for example, and so becomes "lisi2".
    for (const FixedPerson& person : kFixedPeople) {
      mobiles_.insert(person.mobile);
      userNames_.insert(person.userName);
    }
  }

  // A plain remainder instead of std::uniform_int_distribution, whose results the standard leaves
  // to each library; this way a seed gives the same draws with any of them. `n` must not be 0.
  size_t below(size_t n) { return static_cast<size_t>(random_() % n); }
  size_t varietyBelow(size_t n) { return static_cast<size_t>(variety_() % n); }

  struct Name {
    std::string text;
    std::string userName;
    std::string initials;
  };

  // A name of one surname and one or two given characters, with its unique
  // user name (the pinyin, numbered on a clash); with `latin`, some are an
  // English given name before the surname's pinyin instead.
  Name name(bool latin) {
    const Syllable& surname = kSurnames[below(kSurnames.size())];
    std::string text = surname.text;
    std::string pinyin = surname.pinyin;
    std::string initials(1, surname.pinyin[0]);
    const int given = below(3) == 0 ? 1 : 2;
    for (int i = 0; i < given; ++i) {
      const Syllable& part = kGivenNames[below(kGivenNames.size())];
      text += part.text;
      pinyin += part.pinyin;
      initials += part.pinyin[0];
    }
    // Surname, length and given characters have been drawn by now, so a Latin name uses up the
    // same draws of the main stream as a Chinese one.
    if (latin && varietyBelow(25) == 0) {
      std::string first = kLatinGivenNames[varietyBelow(kLatinGivenNames.size())];
      std::string last = surname.pinyin;
      last[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[0])));
      // Built while `first` still has its capital; the lower-casing below is for the user name and
      // initials. "David" with 王 gives "David Wang", "david.wang" and "dw".
      text = first + " " + last;
      for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      initials = std::string(1, first[0]) + surname.pinyin[0];
      pinyin = first + "." + surname.pinyin;
    }
    std::string userName = pinyin;
    // insert() both tests and reserves the name. The first holder keeps the plain pinyin and the
    // next get 2, 3 and so on: "wangwei", "wangwei2", "wangwei3".
    for (int n = 2; !userNames_.insert(userName).second; ++n) userName = pinyin + std::to_string(n);
    return {text, userName, initials};
  }

  std::string mobile() { return mobileFrom(random_); }

  // A second mobile for about one in four.
  std::string otherMobile() { return varietyBelow(4) == 0 ? mobileFrom(variety_) : std::string(); }

  // Numbered per place, so no two persons share an office line.
  std::string office(const Place& place) {
    // operator[] creates a missing entry as 0, which marks a prefix not yet used. The first line
    // for 北京总部 is thus 010-88882001 and the counter moves to 2002; once 5999 is given out, further
    // people there have no office line.
    int& next = offices_[place.officePrefix];
    if (next == 0) next = 2001;
    if (next > kLastOfficeLine) return "";
    return place.officePrefix + std::to_string(next++);
  }

  // Most people are at work; a few are away for one of the other reasons.
  std::string workState() {
    const size_t roll = below(100);
    // The roll of 0 to 99 is cut at rising limits: 84 in 100 get "1", eight "2", two "3", two "4",
    // three "5" and one "6". A roll of 95 gives "4", 事假.
    const char* code = roll < 84 ? "1" : roll < 92 ? "2" : roll < 94 ? "3" : roll < 96 ? "4" : roll < 99 ? "5" : "6";
    return content::workStateText(code).value_or("正常上班");
  }

 private:
  // Takes the stream as a parameter so that first and second mobiles draw from different ones
  // while sharing the set of used numbers. A number already in the set is drawn again, so no
  // mobile is given out twice.
  std::string mobileFrom(std::mt19937& random) {
    for (;;) {
      char digits[16];
      const char* prefix = kMobilePrefixes[random() % kMobilePrefixes.size()];
      // Eleven digits and the terminator fit the 16 bytes. %08u pads with zeros, so a draw of 42
      // after "138" gives "13800000042".
      std::snprintf(digits, sizeof digits, "%s%08u", prefix, static_cast<unsigned>(random() % 100000000u));
      if (mobiles_.insert(digits).second) return digits;
    }
  }

  std::mt19937 random_;  // its sequence is fixed by the standard
  std::mt19937 variety_;
  std::set<std::string> mobiles_;
  std::set<std::string> userNames_;
  std::map<std::string, int> offices_;
};

// Plain structure answers and every person named beside someone (managers,
// colleagues, reports, search results) use the first; enveloped structure
// answers the second; the my-department members and chain the third.
constexpr DemoDirectory::NodeKeys kPlainKeys{"mail", "main_phone", "work_state"};
constexpr DemoDirectory::NodeKeys kEnvelopedKeys{"email", "main_number", "wrok_state"};
constexpr DemoDirectory::NodeKeys kMemberKeys{"mail", "main_number", "work_state"};

// A number as typed or dialled: without "+86" and without "-".
std::string bareNumber(std::string_view number) {
  // The country code is cut only at the very start, then hyphens and spaces are dropped anywhere:
  // "+86 138-0013-8000" becomes "13800138000". Input of separators alone gives an empty string,
  // which callers must not search with.
  if (number.substr(0, 3) == "+86") number.remove_prefix(3);
  std::string bare;
  for (char c : number) {
    if (c != '-' && c != ' ') bare += c;
  }
  return bare;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The casts matter where char is signed: the bytes of Chinese text are then negative, and
  // std::tolower is undefined for negative values other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// True for an empty `key`, since find() then reports position 0; callers rule that out first.
bool holds(std::string_view text, std::string_view key) { return text.find(key) != std::string_view::npos; }

Json::Value object(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value value(Json::objectValue);
  for (const auto& [name, member] : members) value[name] = member;
  return value;
}

// Named with the same keys as the persons beside it, so that a client
// reading the enveloped form finds the mail under "email".
Json::Value publicNode(const DirectoryPublicNumber& number, const DemoDirectory::NodeKeys& keys) {
  Json::Value node = object({{"id", number.id},
                             {"type", "public_res"},
                             {"name", number.name},
                             {"place", number.place},
                             {keys.phone, number.number}});
  // The mail key is left out entirely when there is none, unlike a person's node, which has it in
  // any case.
  if (!number.mail.empty()) node[keys.mail] = number.mail;
  return node;
}

}  // namespace

DemoDirectory::DemoDirectory(int size) {
  size = std::clamp(size, kMinPersons, kMaxPersons);
  Generator generator;
  // The company has to be entry 0: the divisions are added under index 0, and its empty parent id
  // is what ends each walk up the chain.
  departments_.push_back({kCompanyId, "演示科技有限公司", "", {}, {}, 0});

  // The index is noted before the push, so it is the place the person is about to take. Lists hold
  // indexes and not pointers, because growing a vector may move its elements.
  const auto addPerson = [&](DirectoryPerson person, size_t department) {
    departments_[department].persons.push_back(persons_.size());
    persons_.push_back(std::move(person));
  };
  const auto generated = [&](const std::string& station, const std::string& departmentId, const Place& place,
                             bool latin) {
    // The id comes from the current person count, so the result must be added before the next
    // person is generated. The name is drawn ahead of the mobile and the work state; changing this
    // order changes the directory.
    Generator::Name name = generator.name(latin);
    const std::string id = std::to_string(kFirstGeneratedId + static_cast<int>(persons_.size()));
    // A braced list runs its parts in order, so the draws stay in sequence.
    return DirectoryPerson{id,
                           name.text,
                           name.userName,
                           station,
                           departmentId,
                           place.name,
                           name.initials,
                           generator.mobile(),
                           generator.office(place),
                           generator.otherMobile(),
                           "E" + id,
                           name.userName + "@example.com",
                           generator.workState(),
                           ""};
  };
  const auto addDepartment = [&](const std::string& id, const std::string& name, size_t parent) {
    // Parent and child are linked both ways by id. The parent must already be in the list, which
    // also gives the list the order the counting below relies on.
    departments_.push_back({id, name, departments_[parent].id, {}, {}, 0});
    departments_[parent].children.push_back(id);
    return departments_.size() - 1;
  };
  const auto idOf = [](const std::string& parentId, int number) {
    char id[24];
    // Two digits per level: number 1 under "11" gives "1101", and the first group there "110101".
    std::snprintf(id, sizeof id, "%s%02d", parentId.c_str(), number);
    return std::string(id);
  };

  int divisionNumber = 11;
  for (const DivisionPlan& division : plan()) {
    const std::string divisionId = std::to_string(divisionNumber++);
    const size_t divisionIndex = addDepartment(divisionId, division.name, 0);
    // Each division's head and assistant sit in the division itself.
    const size_t head = persons_.size();
    addPerson(generated(division.head, divisionId, *division.place, false), divisionIndex);
    addPerson(generated("总监助理", divisionId, *division.place, false), divisionIndex);
    persons_.back().managerId = persons_[head].id;

    int departmentNumber = 1;
    // The count scales as persons * (size - 15) / 384: with size 783, the 36 of 研发部 become 36 *
    // 768 / 384 = 72. The division rounds down, so the total can fall a few persons short of the
    // size asked for. The 64-bit product rules out overflow.
    for (const DepartmentPlan& department : division.departments) {
      const std::string id = idOf(divisionId, departmentNumber++);
      const size_t index = addDepartment(id, department.name, divisionIndex);
      // The plan's counts are for its own size; other sizes scale them.
      const int count = static_cast<int>(static_cast<int64_t>(department.persons) * (size - kPlannedPersons + kPlannedGenerated) /
                                         kPlannedGenerated);

      bool hasManager = false;
      const size_t first = persons_.size();
      size_t managerIndex = first;
      for (const FixedPerson& fixed : kFixedPeople) {
        if (department.name != std::string_view(fixed.department)) continue;
        if (std::string_view(fixed.station) == department.stations.front()) {
          hasManager = true;
          managerIndex = persons_.size();
        }
        addPerson({fixed.id, fixed.name, fixed.userName, fixed.station, id, department.place->name, fixed.initials,
                   fixed.mobile, fixed.office, "", std::string("E") + fixed.id,
                   std::string(fixed.userName) + "@example.com", "正常上班", ""},
                  index);
      }
      const bool split = count > kSplitAbove;
      const int staff = split ? kStaff : count;
      const auto station = [&](bool manager) {
        // Index 0 is kept for the manager; the others draw from 1 up. The manager's case makes no
        // draw.
        return department.stations[manager ? 0 : 1 + generator.below(department.stations.size() - 1)];
      };
      for (int i = 0; i < staff; ++i) {
        const bool manager = i == 0 && !hasManager;
        if (manager) managerIndex = persons_.size();
        addPerson(generated(station(manager), id, *department.place, false), index);
      }
      // Done after the whole staff is in, since a generated manager may come after fixed people,
      // as in 销售一部, whose one fixed member is a 客户经理. The manager reports to the division's head,
      // the others to the manager.
      for (size_t i = first; i < persons_.size(); ++i) {
        persons_[i].managerId = i == managerIndex ? persons_[head].id : persons_[managerIndex].id;
      }
      if (!split) continue;
      const int rest = count - staff;
      // Rounded up, then spread evenly with the first groups taking one more: a count of 288
      // leaves 278 after the staff, so 357 / 80 gives 4 groups of 70, 70, 69 and 69.
      const int groups = (rest + kGroupSize - 1) / kGroupSize;
      for (int g = 0; g < groups; ++g) {
        const std::string groupId = idOf(id, g + 1);
        const size_t groupIndex = addDepartment(groupId, "第" + chineseNumeral(g + 1) + "组", index);
        const int members = rest / groups + (g < rest % groups ? 1 : 0);
        const size_t leader = persons_.size();
        for (int i = 0; i < members; ++i) {
          // The first member is the group's leader and reports to the department's manager; the
          // others report to the leader. Latin names are possible only here, so a directory
          // without split departments has none.
          addPerson(generated(i == 0 ? "组长" : station(false), groupId, *department.place, true), groupIndex);
          persons_.back().managerId = i == 0 ? persons_[managerIndex].id : persons_[leader].id;
        }
      }
    }
  }

  // Counts from the bottom up: children follow their parents in the list.
  std::map<std::string, size_t> indexOf;
  for (size_t i = 0; i < departments_.size(); ++i) indexOf[departments_[i].id] = i;
  // The unsigned index is tested before it is decremented, so the loop still handles entry 0 and
  // then stops. Going backwards, a node's total is complete before it is added to its parent's.
  for (size_t i = departments_.size(); i-- > 0;) {
    DirectoryDepartment& node = departments_[i];
    node.allPersons += static_cast<int>(node.persons.size());
    if (auto parent = indexOf.find(node.parentId); parent != indexOf.end()) {
      departments_[parent->second].allPersons += node.allPersons;
    }
  }

  // The demo user leads the first two engineers of his department that are
  // none of the fixed people.
  for (DirectoryPerson& user : persons_) {
    if (user.id != content::kUserId) continue;
    int led = 0;
    for (DirectoryPerson& other : persons_) {
      if (led == 2) break;
      // Same department and same manager means a direct colleague. The user passes this test too,
      // but his id is below kFirstGeneratedId, so the next line skips him along with the fixed
      // people.
      if (other.departmentId != user.departmentId || other.managerId != user.managerId) continue;
      if (std::stoi(other.id) < kFirstGeneratedId) continue;
      // Must come before `reports_` is filled below, which would otherwise list these two under
      // the old manager.
      other.managerId = user.id;
      ++led;
    }
  }

  for (size_t i = 0; i < departments_.size(); ++i) departmentIndex_[departments_[i].id] = i;
  for (size_t i = 0; i < persons_.size(); ++i) {
    personIndex_[persons_[i].id] = i;
    if (!persons_[i].managerId.empty()) reports_[persons_[i].managerId].push_back(i);
  }

  publicNumbers_ = {
      {"pr1", "总部前台", "010-88886666", kBeijing.name, "reception@example.com"},
      {"pr2", "信息中心服务台", "010-88886001、010-88886002", kBeijing.name, "it-help@example.com"},
      {"pr3", "行政服务热线", "010-88886100", kBeijing.name, ""},
      {"pr4", "保卫值班室", "010-88886110", kBeijing.name, ""},
      {"pr5", "班车服务", "010-88886200、13911886200", kBeijing.name, ""},
      {"pr6", "上海分公司前台", "021-66668100", kShanghai.name, "sh-reception@example.com"},
      {"pr7", "广州分公司前台", "020-38886100", kGuangzhou.name, ""},
      {"pr8", "成都研发中心前台", "028-65556100", kChengdu.name, ""},
      {"pr9", "会议室预订", "010-88886300", kBeijing.name, "rooms@example.com"},
      {"pr10", "员工餐厅", "010-88886400、010-88886401", kBeijing.name, ""},
      {"pr11", "张江园区服务中心", "021-50806100", kShanghai.name, ""},
  };
}

// Null for an unknown id and for the company's empty parent id; walks up the tree depend on that
// to stop. The pointer stays good as long as the department list is not changed.
const DirectoryDepartment* DemoDirectory::department(std::string_view id) const {
  const auto found = departmentIndex_.find(std::string(id));
  return found == departmentIndex_.end() ? nullptr : &departments_[found->second];
}

const DirectoryPerson* DemoDirectory::person(std::string_view id) const {
  const auto found = personIndex_.find(std::string(id));
  return found == personIndex_.end() ? nullptr : &persons_[found->second];
}

Json::Value DemoDirectory::personNode(const DirectoryPerson& person, Form form) const {
  return personNode(person, form == Form::Plain ? kPlainKeys : kEnvelopedKeys);
}

Json::Value DemoDirectory::personNode(const DirectoryPerson& person, const NodeKeys& keys) const {
  const DirectoryDepartment* home = department(person.departmentId);
  return object({{"id", person.id},
                 {"type", "person"},
                 {"name", person.name},
                 {"station", person.station},
                 {"department", home ? home->name : ""},
                 {"place", person.place},
                 {keys.mail, person.mail},
                 {keys.phone, person.mobile},
                 {keys.workState, person.workState},
                 {"user_name", person.userName}});
}

// "sub_depart_number" and "sub_children_self" count one level, "sub_children_all" the whole
// subtree: 技术中心 has 5 and 2, the two being its head and assistant, while its total includes the
// people of its departments.
Json::Value DemoDirectory::departmentNode(const DirectoryDepartment& node) const {
  const DirectoryDepartment* parent = department(node.parentId);
  return object({{"id", node.id},
                 {"type", "depart"},
                 {"name", node.name},
                 {"department", parent ? parent->name : ""},
                 {"sub_depart_number", static_cast<int>(node.children.size())},
                 {"sub_children_self", static_cast<int>(node.persons.size())},
                 {"sub_children_all", node.allPersons}});
}

Json::Value DemoDirectory::structure(std::string_view id, Form form) const {
  // The top id is answered with the company's own entry. An unknown id leaves both arrays empty,
  // so the answer keeps its shape.
  const bool top = id == kTopId;
  const DirectoryDepartment* asked = department(top ? std::string_view(kCompanyId) : id);
  Json::Value content(Json::arrayValue);
  Json::Value parents(Json::arrayValue);
  if (asked) {
    for (const std::string& child : asked->children) content.append(departmentNode(*department(child)));
    for (size_t index : asked->persons) content.append(personNode(persons_[index], form));
    if (asked->id == kCompanyId) {
      for (const DirectoryPublicNumber& number : publicNumbers_) {
        content.append(publicNode(number, form == Form::Plain ? kPlainKeys : kEnvelopedKeys));
      }
    }
    // From the company down to the department asked for; the top itself
    // has no chain.
    if (!top) {
      std::vector<const DirectoryDepartment*> chain;
      for (const DirectoryDepartment* d = asked; d; d = department(d->parentId)) chain.insert(chain.begin(), d);
      for (const DirectoryDepartment* d : chain) parents.append(departmentNode(*d));
    }
  }
  Json::Value result(Json::objectValue);
  result["contacts"]["contact"] = content;
  if (form == Form::Plain) {
    result["parents"] = parents;
  } else {
    result["parents"]["contact"] = parents;
  }
  return result;
}

const std::vector<size_t>& DemoDirectory::reportIndexes(std::string_view managerId) const {
  static const std::vector<size_t> kNone;
  const auto found = reports_.find(std::string(managerId));
  return found == reports_.end() ? kNone : found->second;
}

std::vector<const DirectoryPerson*> DemoDirectory::reportsOf(const DirectoryPerson& manager) const {
  std::vector<const DirectoryPerson*> reports;
  for (size_t index : reportIndexes(manager.id)) reports.push_back(&persons_[index]);
  return reports;
}

Json::Value DemoDirectory::teamList(std::string_view managerId, const DirectoryPerson* except) const {
  Json::Value list(Json::arrayValue);
  if (managerId.empty()) return list;
  for (size_t index : reportIndexes(managerId)) {
    // Compares addresses: `except` must point at an entry of `persons_`, since a copy of the
    // person would not be left out.
    if (&persons_[index] != except) list.append(personNode(persons_[index], kPlainKeys));
  }
  return list;
}

Json::Value DemoDirectory::myDepartment(std::string_view userId) const {
  Json::Value members(Json::arrayValue);
  Json::Value chain(Json::arrayValue);
  Json::Value manager(Json::arrayValue);
  Json::Value colleagues(Json::arrayValue);
  Json::Value reports(Json::arrayValue);
  if (const DirectoryPerson* user = person(userId)) {
    const DirectoryDepartment* home = department(user->departmentId);
    // `home` is not tested because the constructor gives each person the id of a department it has
    // added. The list includes the user, unlike the colleagues below.
    for (size_t index : home->persons) members.append(personNode(persons_[index], kMemberKeys));
    std::vector<const DirectoryDepartment*> parents;
    for (const DirectoryDepartment* d = home; d; d = department(d->parentId)) parents.insert(parents.begin(), d);
    for (const DirectoryDepartment* d : parents) chain.append(departmentNode(*d));
    if (const DirectoryPerson* boss = person(user->managerId)) manager.append(personNode(*boss, kPlainKeys));
    colleagues = teamList(user->managerId, user);
    reports = teamList(user->id, nullptr);
  }
  Json::Value result(Json::objectValue);
  result["manager"]["contact"] = manager;
  result["same_manager"]["contact"] = colleagues;
  result["contacts"]["contact"] = members;
  result["parents"]["contact"] = chain;
  result["direct_reports"]["contact"] = reports;
  return result;
}

const DirectoryPerson* DemoDirectory::findPerson(std::string_view searchInfo) const {
  if (searchInfo.empty()) return nullptr;
  const std::string number = bareNumber(searchInfo);
  // Whole values only, in contrast to search(): a user name in any letter case, or one of three
  // numbers without separators. The first match in list order wins.
  for (const DirectoryPerson& person : persons_) {
    if (sameIgnoringAsciiCase(person.userName, searchInfo)) return &person;
    if (number.empty()) continue;
    for (const std::string* own : {&person.mobile, &person.office, &person.otherMobile}) {
      if (!own->empty() && number == bareNumber(*own)) return &person;
    }
  }
  return nullptr;
}

Json::Value DemoDirectory::personDetail(const DirectoryPerson& person, PersonShape shape) const {
  const DirectoryDepartment* home = department(person.departmentId);
  Json::Value value = object({{"person_id", person.id},
                              {"id_code", person.accountCode},
                              {"email", person.mail},
                              {"department", home ? home->name : ""},
                              {"place", person.place},
                              {"name", person.name},
                              {"work_state", person.workState}});
  // Leaves out empty strings, so a person without an office line gets an empty "business_phones"
  // and not a blank entry.
  const auto numbers = [](std::initializer_list<const std::string*> list) {
    Json::Value array(Json::arrayValue);
    for (const std::string* number : list) {
      if (!number->empty()) array.append(object({{"number", *number}}));
    }
    return array;
  };
  Json::Value manager(Json::arrayValue);
  if (const DirectoryPerson* boss = this->person(person.managerId)) manager.append(personNode(*boss, kPlainKeys));
  value["manager"]["contact"] = manager;
  value["same_manager"]["contact"] = teamList(person.managerId, &person);
  value["direct_reports"]["contact"] = teamList(person.id, nullptr);
  if (shape == PersonShape::Older) {
    value["vocation"] = person.station;
    // The office line is the one calls are matched on; without one, the mobile.
    value["all_calls"]["matched_phones"] = numbers({person.office.empty() ? &person.mobile : &person.office});
    value["all_calls"]["business_phones"] = numbers({&person.office});
    value["all_calls"]["personal_phones"] = numbers({&person.mobile, &person.otherMobile});
    return value;
  }
  value["station"] = person.station;
  // Here the numbers are one typed list, the office line first when there is one. Both mobiles
  // carry the same type, so only their order tells them apart.
  Json::Value calls(Json::arrayValue);
  if (!person.office.empty()) calls.append(object({{"phone_number", person.office}, {"phone_type", "工作电话"}}));
  calls.append(object({{"phone_number", person.mobile}, {"phone_type", "手机"}}));
  if (!person.otherMobile.empty()) {
    calls.append(object({{"phone_number", person.otherMobile}, {"phone_type", "手机"}}));
  }
  value["all_calls"]["calls"] = calls;
  return value;
}

Json::Value DemoDirectory::search(std::string_view key, int page) const {
  std::vector<Json::Value> found;
  if (!key.empty()) {
    // User names are lower case; "Zhang" finds zhangsan too.
    std::string lowerKey(key);
    for (char& c : lowerKey) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string number = bareNumber(key);
    // Matches any part of a number, so "0013" finds 13800138000. Without the empty test a key of
    // "-" would match each entry.
    const auto dialled = [&](const std::string& phone) {
      return !number.empty() && holds(bareNumber(phone), number);
    };
    // The few public numbers first, so that a common surname's first page
    // still shows them.
    for (const DirectoryPublicNumber& entry : publicNumbers_) {
      if (!holds(entry.name, key) && !dialled(entry.number)) continue;
      found.push_back(publicNode(entry, kPlainKeys));
    }
    for (const DirectoryPerson& person : persons_) {
      // The name is compared with the key as typed, user name and initials with the lower-cased
      // one, and the account code as typed, since it begins with a capital "E".
      if (!holds(person.name, key) && !holds(person.userName, lowerKey) && !holds(person.initials, lowerKey) &&
          !holds(person.accountCode, key) && !dialled(person.mobile) && !dialled(person.office) &&
          !dialled(person.otherMobile)) {
        continue;
      }
      Json::Value node = personNode(person, kPlainKeys);
      // Domain clients read "work_state", the others "wrok_state".
      node["wrok_state"] = person.workState;
      found.push_back(std::move(node));
    }
  }
  const int total = static_cast<int>(found.size());
  const int pages = (total + kPageSize - 1) / kPageSize;
  // Pages count from 1, and zero or less is read as 1. A page past the end is not pulled back: it
  // gives no entries but still reports its own number.
  const int current = std::max(page, 1);
  Json::Value entries(Json::arrayValue);
  const size_t from = static_cast<size_t>(current - 1) * kPageSize;
  for (size_t i = from; i < found.size() && i < from + kPageSize; ++i) entries.append(found[i]);
  Json::Value result(Json::objectValue);
  result["contacts"]["contact"] = entries;
  result["pager"] = object({{"cur_page", current}, {"total_count", total}, {"total_pages", pages}});
  return result;
}

}  // namespace devserver
