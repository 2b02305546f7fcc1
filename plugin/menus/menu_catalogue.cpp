/*
 * Holds the menus' fixed content as nested tables and turns it into the two forms the menus use.
 * The side-menu part is flattened depth first, from groups to services to lists, into entries with
 * a sibling index, a level and an encoded link, and the local computer comes last. The search part
 * becomes a node tree, with an icon id asked from MenuIconRequests for each top-level target. The
 * two parts have tables of their own, so a change to one does not reach the other.
 */
#include "menu_catalogue.h"

#include "web/lumera_utils.h"
#include "menu_icon_requests.h"
#include "model/Icon.h"
#include "model/MenuTreeNode.h"

namespace Orbilan {
namespace Npapi {

namespace {

// Title and key are separate because the link carries only the key: "Recent Video" goes out as
// "most_recent".
struct CatalogueList {
  const char* title;
  const char* key;  // null: the title is the key
};

struct CatalogueService {
  const char* title;
  const char* content;
  const char* picture;  // file name below file://picture/
  const char* key;
  // Becomes the content of each list below the service; the service's own entry uses content
  // instead.
  const char* listContent;
  std::vector<CatalogueList> lists;
};

struct CatalogueGroup {
  const char* title;
  const char* content;
  const char* picture;
  std::vector<CatalogueService> services;
};

// Already encoded once, like the links buildCatalogue makes: the "=" stands as "%3D". It must go
// into its entry as it is, since another UriEncode would turn the "%" into "%25".
const char kLocalFileLink[] = "m%3Dlocalfile";

// The null key makes buildCatalogue fall back to the title, so rewording a title passed here
// changes its link as well.
std::vector<CatalogueList> titlesAsKeys(std::initializer_list<const char*> titles) {
  std::vector<CatalogueList> lists;
  for (const char* title : titles) lists.push_back({title, nullptr});
  return lists;
}

// The order of the rows is the order of the menu: indexes are counted from it, so a row put in the
// middle renumbers the siblings after it.
const std::vector<CatalogueGroup>& serviceGroups() {
  static const std::vector<CatalogueGroup> groups = {
      {"Shopping", "Shopping on the web", "shopping.png",
       {{"Amazon", "Amazon", "amazon.png", "amazon", "",
         titlesAsKeys({"Automotive", "Baby", "Beauty", "Books", "Clothing & Accessories",
                       "Electronics", "Grocery & Gourmet Food", "Health/Personal Care",
                       "Home & Garden & Pets", "Industrial & Scientific", "Jewelry",
                       "Kindle Store", "Magazine Subscriptions", "Movies & TV", "Music",
                       "Musical Instruments", "Office Product & Supplies", "Shoes", "Software",
                       "Sports & Outdoors", "Tools & Home Improvement", "Toys & Games",
                       "VideoGames", "Video On Demand", "Watches"})},
        {"淘宝网", "淘！我喜欢", "taobao.png", "taobao", "",
         titlesAsKeys({"数码相机/摄像机/摄影器材", "网络游戏点卡", "电玩/配件/游戏/攻略",
                       "电脑硬件/3C数码配件市场", "网店/网络服务/个性定制/软件",
                       "笔记本电脑/平板电脑", "办公设备/耗材/相关服务",
                       "电子词典/电纸书/文化用品", "居家日用/收纳/礼品", "厨房/餐饮用具",
                       "日化/清洁/护理", "床上用品/靠垫/毛巾/布艺", "家装饰品/窗帘/地毯",
                       "奶粉/辅食/营养品", "尿片/洗护/喂哺等用品",
                       "益智玩具/早教/童车床/出行", "童装/童鞋/孕妇装",
                       "零食/坚果/茶叶/特产", "滋补/生鲜/速食/订餐", "保健食品",
                       "MP3/MP4/iPod/录音笔", "手机", "腾讯QQ专区",
                       "运动/瑜伽/健身/球迷用品", "户外/登山/野营/旅行用品",
                       "玩具/娃娃/模型/动漫/桌游", "古董/邮币/字画/收藏",
                       "家具/家具定制/宜家代购", "鲜花速递/花卉仿真/绿植园艺",
                       "汽车/用品/配件/改装/摩托", "移动/联通/电信充值中心",
                       "品牌手表/流行手表", "彩妆/香水/美发/工具", "女装/女士精品", "男装",
                       "流行男鞋", "女鞋", "音乐/影视/明星/音像",
                       "箱包皮具/热销女包/男包", "女士内衣/男士内衣/家居服",
                       "服饰配件/皮带/帽子/围巾", "珠宝/钻石/翡翠/黄金",
                       "ZIPPO/瑞士军刀/眼镜", "书籍/杂志/报纸", "宠物/宠物食品及用品",
                       "成人用品/避孕/计生用品", "厨房电器/生活电器/影音电器",
                       "个人护理/保健/按摩器材", "美容护肤/美体/精油",
                       "演出/吃喝玩乐折扣券", "酒店客栈/景点门票/度假旅游",
                       "饰品/流行首饰/时尚饰品新", "乐器/吉他/钢琴/配件", "彩票"})}}},
      {"Video", "browse web video", "video.png",
       {{"YouTube", "browse YouTube video", "youtube.png", "youtube", "browse web video",
         {{"Most Popular", "most_popular"},
          {"Most Viewed", "most_viewed"},
          {"Most Discussed", "most_discussed"},
          {"Recent Video", "most_recent"},
          {"Top Rated", "top_rated"}}},
        {"土豆网", "每个人都是生活的导演", "tudou.png", "tudou", "browse web video2",
         titlesAsKeys({"人气最旺的", "最新发布的", "收藏最多的", "打分最高的", "评论最狠的"})}}},
      {"Game", "playing web game", "game.png",
       {{"MochiMedia", "playing web game", "mochimedia.png", "mochi", "",
         {{"Premium Game", "premium_games"},
          {"Action", "action"},
          {"Puzzle", "puzzles"},
          {"Strategy", "strategy"},
          {"Adventure", "adventure"}}}}},
      {"Photo", "Photo", "photo.png",
       {{"Flickr", "browse web photo", "flickr.png", "flickr", "Interestingness photo",
         {{"Interestingness", "interestingness"}}},
        {"Picasa", "browse web photo", "picasa.png", "picasa", "Featured Photos",
         {{"Featured Photos", "featured"}}}}},
  };
  return groups;
}

std::string pictureHref(const char* name) { return std::string("file://picture/") + name; }

// A parent goes in before its children because an entry holds only a level, no pointer to its
// parent. The result starts with Shopping (index 0, level 0), Amazon (0, 1), Automotive (0, 2),
// Baby (1, 2).
std::vector<CatalogueEntry> buildCatalogue() {
  UriEnDecode coder;
  std::vector<CatalogueEntry> entries;
  uint32_t groupIndex = 0;
  for (const CatalogueGroup& group : serviceGroups()) {
    entries.push_back({groupIndex++, 0, group.title, group.content, pictureHref(group.picture), "", true});
    // Starts again at 0 in each group, since an index counts among siblings only; listIndex does
    // the same in each service.
    uint32_t serviceIndex = 0;
    for (const CatalogueService& service : group.services) {
      entries.push_back({serviceIndex++, 1, service.title, service.content,
                         pictureHref(service.picture), "", true});
      uint32_t listIndex = 0;
      for (const CatalogueList& list : service.lists) {
        std::string key = list.key ? list.key : list.title;
        // The values are encoded before they are joined and the whole once more, so an "&" inside
        // a key cannot pass for a separator: it ends as "%2526", the separator as "%26". YouTube's
        // first list gives "m%3Dyoutube%26ml%3Dmost_popular".
        std::string link = coder.UriEncode("m=" + coder.UriEncode(service.key) + "&ml=" +
                                           coder.UriEncode(key));
        // Lists are the leaves: they carry a link and leave autoSelect off, while groups and
        // services have autoSelect on and no link.
        entries.push_back({listIndex++, 2, list.title, service.listContent, "", link, false});
      }
    }
  }
  // The loop has left groupIndex at 4, one past the last group, which makes this the fifth entry
  // of level 0.
  entries.push_back({groupIndex, 0, "My Computer", "browse computer picture",
                     pictureHref("my_computer.png"), kLocalFileLink, false});
  return entries;
}

struct SearchTarget {
  const char* text;
  const char* picture;
};

const SearchTarget kSearchTargets[] = {
    {"Google Search", "google.png"}, {"Amazon", "amazon.png"},   {"Taobao", "taobao.png"},
    {"Flickr", "flickr.png"},        {"Picasa", "picasa.png"},   {"YouTube", "youtube.png"},
    {"Tudou", "tudou.png"},
};

// Not the catalogue's lists: the search targets of the store.
const char* const kAmazonSearchTargets[] = {
    "Automative", "Baby", "Beauty", "Books", "Clothing & Accessories", "Electronics",
    "Grocery & Gourmet Food", "Health&Personal Care", "Home & Garden & Pets",
    "ndustrial & Scientific", "Jewelry", "Kindle Store", "Magazine Subscriptions",
    "Movies & TV", "MP3 Downloads", "Music", "Musical Instruments", "Sports & Outdoors",
    "Tools & Home Improvement", "Toys & Games", "VideoGames", "Video On Demand", "Watches",
};

}  // namespace

const std::vector<CatalogueEntry>& builtInCatalogue() {
  // Built on the first call, with concurrent first callers waiting for it, and kept until exit, so
  // references to the entries stay valid.
  static const std::vector<CatalogueEntry> entries = buildCatalogue();
  return entries;
}

// The caller owns the root; SearchMenuLayout deletes it in its destructor. Each call makes new
// nodes, but a picture already registered keeps its request id.
orbilan::gallery::MenuTreeNode* makeBuiltInSearchTree(MenuIconRequests& icons) {
  using orbilan::gallery::Icon;
  using orbilan::gallery::MenuTreeNode;
  MenuTreeNode* root = new MenuTreeNode();
  for (const SearchTarget& target : kSearchTargets) {
    uint32_t id = 0;
    // Without a provider requestId returns false and the node gets no icon, rather than one with
    // the id 0.
    Icon* icon = icons.requestId(pictureHref(target.picture), &id) ? new Icon(id) : nullptr;
    MenuTreeNode* node = new MenuTreeNode(target.text, icon, "");
    root->addChild(node);
    // The std::string makes this compare characters, not addresses. The match ties the second
    // table to its row: with another text in kSearchTargets the node would get no children.
    if (std::string(target.text) == "Amazon") {
      for (const char* text : kAmazonSearchTargets) node->addChild(new MenuTreeNode(text, nullptr, ""));
    }
  }
  return root;
}

}  // namespace Npapi
}  // namespace Orbilan
