/*
 * Keeps one process-wide table of URL entries, sorted by key and guarded by a mutex that is never
 * freed. Startup creates the table and registers the responder under "/IWZQJQ/", and shutdown
 * reverses both steps. Adding an entry before startup throws. AddZQJQMapEvent inserts an entry and
 * builds its URL. ZQFindMapEvent hands out shared pointers, so an entry found by a request stays
 * alive after it is removed. DelZQJQMapEvent takes the application lock before the map mutex for
 * entries without an AppID.
 */
#include "actionmap/map.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "actionmap/responder.h"
#include "foundation/exception.h"
#include "framework/startup.h"
#include "host/security.h"
#include "host/sessionlock.h"
#include "host/servercontroller.h"
#include "host/zqhelpers.h"

namespace zq {

std::chrono::milliseconds ZQMapSessionLockTimeout{60000};
std::chrono::milliseconds ZQMapSessionLockRetry{50};
int ZQMapMaxSessionWaiters = 4;

// ---------------------------------------------------------------- items and list

TIWZQJQMapEventItem::TIWZQJQMapEventItem(std::string AID, std::string AAction, std::string AAppID,
                                         TIWZQJQMapEvent AEvent, TIWZQJQMapResponseType AResType)
    : FID(std::move(AID)),
      FAction(std::move(AAction)),
      FAppID(std::move(AAppID)),
      FEvent(std::move(AEvent)),
      FResType(AResType) {}

// The parts are joined with no separator, e.g. ID "ab" and action "GetFile" give
// "IDabActionGetFile".
std::string TIWZQJQMapEventItem::MakeKey(std::string_view AID, std::string_view AAction) {
  std::string key = "ID";
  key.append(AID).append("Action").append(AAction);
  return key;
}

namespace {
// Compares a stored item with a bare key, so lower_bound can search the sorted vector without
// building an item.
struct KeyLess {
  bool operator()(const std::shared_ptr<const TIWZQJQMapEventItem>& a, std::string_view key) const {
    return a->GetKey() < key;
  }
};
}  // namespace

void TIWZQJQMapEventList::Add(std::shared_ptr<const TIWZQJQMapEventItem> AItem) {
  std::string key = AItem->GetKey();
  // lower_bound gives the first item whose key is not less than this one. Inserting there keeps
  // FItems sorted, which Find and Remove rely on, and an equal key found there is a duplicate.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), std::string_view(key), KeyLess{});
  if (it != FItems.end() && (*it)->GetKey() == key)
    throw EListError("String list does not allow duplicates");
  FItems.insert(it, std::move(AItem));
}

bool TIWZQJQMapEventList::Remove(std::string_view AKey) {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), AKey, KeyLess{});
  // lower_bound also stops at a larger key, so equality must be checked to tell a miss.
  if (it == FItems.end() || (*it)->GetKey() != AKey) return false;
  FItems.erase(it);
  return true;
}

std::shared_ptr<const TIWZQJQMapEventItem> TIWZQJQMapEventList::Find(std::string_view AKey) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), AKey, KeyLess{});
  if (it == FItems.end() || (*it)->GetKey() != AKey) return nullptr;
  return *it;
}

// ---------------------------------------------------------------- process-wide map

namespace {

// The guard outlives every map (it is never destroyed), so a DelZQJQMapEvent
// from a control freed during shutdown finds it.
std::mutex& MapLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::unique_ptr<TIWZQJQMapEventList> gMapList;  // guarded by MapLock()
TIWServerController* gMapController = nullptr;
TContentBase* gResponder = nullptr;

}  // namespace

void ZQActionMapStartup(TIWServerController* AController) {
  if (!AController) AController = gServerController;
  std::lock_guard<std::mutex> g(MapLock());
  // A repeated start keeps the first controller and responder and ignores the new controller.
  if (gMapList) return;
  gMapList = std::make_unique<TIWZQJQMapEventList>();
  gMapController = AController;
  if (AController)
    gResponder = AController->Handlers().Add("/IWZQJQ/", "", std::make_unique<TIWZQJQResponder>());
}

void ZQActionMapShutdown() {
  TIWServerController* controller = nullptr;
  TContentBase* responder = nullptr;
  {
    std::lock_guard<std::mutex> g(MapLock());
    controller = gMapController;
    responder = gResponder;
    gMapController = nullptr;
    gResponder = nullptr;
  }
  // The responder is removed outside the map mutex and before the list goes, so no new request
  // reaches the handler once the map is freed.
  if (controller && responder) controller->Handlers().Remove(responder);
  std::unique_ptr<TIWZQJQMapEventList> list;
  {
    std::lock_guard<std::mutex> g(MapLock());
    // The list is moved out under the lock and destroyed at the function's end, so entries and
    // their delegates are freed with no lock held.
    list = std::move(gMapList);
  }
}

namespace {

// The library start-up (framework/startup.h) starts the map with the
// controller it is given; filled when this unit is linked in.
[[maybe_unused]] const bool gStartupSlotFilled = [] {
  // The slot holds no first callback, the shutdown, and a startup that passes the given controller
  // on.
  ZQSetStartupSlot(TZQStartupSlot::ActionMap,
                   {nullptr, &ZQActionMapShutdown,
                    [](TIWServerController& AController) { ZQActionMapStartup(&AController); }});
  return true;
}();

}  // namespace

bool ZQActionMapStarted() {
  std::lock_guard<std::mutex> g(MapLock());
  return gMapList != nullptr;
}

std::string AddZQJQMapEvent(const std::string& AID, const std::string& AAction,
                            const std::string& AAppID, const TIWZQJQMapEvent& AEvent,
                            TIWZQJQMapResponseType AResType) {
  {
    std::lock_guard<std::mutex> g(MapLock());
    if (!gMapList) throw EIWZQJQuery("The URL action map is not started!");
    gMapList->Add(
        std::make_shared<const TIWZQJQMapEventItem>(AID, AAction, AAppID, AEvent, AResType));
  }
  // The URL is built after the lock is released, because it reads only the controller and the
  // arguments.
  std::string url;
  if (gServerController) {
    url = gServerController->URLBase;
    while (!url.empty() && url.back() == '/') url.pop_back();
  }
  url += ZQGetScriptName();
  if (gServerController && gServerController->SessionInURL) url += "/" + AAppID;
  url += "/IWZQJQ/" + TIWZQJQMapEventItem::MakeKey(AID, AAction);
  return url;
}

TSessionLock& ZQMapApplicationLock() {
  static auto* lock = new TSessionLock;  // outlives every control freed at exit
  return *lock;
}

void DelZQJQMapEvent(const std::string& AID, const std::string& AAction) {
  const std::string key = TIWZQJQMapEventItem::MakeKey(AID, AAction);
  std::shared_ptr<const TIWZQJQMapEventItem> freed;  // released after the locks
  {
    std::lock_guard<std::mutex> g(MapLock());
    if (!gMapList) return;
    freed = gMapList->Find(key);
    if (!freed) return;
    // A session's entry is removed at once: its control already runs under that session's lock.
    if (!freed->GetAppID().empty()) {
      gMapList->Remove(key);
      return;
    }
  }
  // An entry of the application: removed once no handler of it runs (a
  // handler running on this thread, which removes its own entry, goes on).
  std::lock_guard<TSessionLock> app(ZQMapApplicationLock());
  std::lock_guard<std::mutex> g(MapLock());
  // The pointer must still match, so an entry added again under the same key meanwhile is not
  // removed.
  if (gMapList && gMapList->Find(key) == freed) gMapList->Remove(key);
}

std::shared_ptr<const TIWZQJQMapEventItem> ZQFindMapEvent(std::string_view AID,
                                                          std::string_view AAction) {
  std::string key = TIWZQJQMapEventItem::MakeKey(AID, AAction);
  std::lock_guard<std::mutex> g(MapLock());
  return gMapList ? gMapList->Find(key) : nullptr;
}

std::size_t ZQMapEventCount() {
  std::lock_guard<std::mutex> g(MapLock());
  return gMapList ? gMapList->Count() : 0;
}

std::string ZQSessionLabel(std::string_view AAppID) {
  // FNV-1a over a process-wide random key and the ID; 32 bits of it say
  // nothing useful about a 128-bit secret.
  static const std::uint64_t key = [] {
    std::uint64_t k = 0;
    SecureRandomBytes(&k, sizeof k);
    return k;
  }();
  // The random key is mixed into the FNV-1a start value, so labels differ between processes.
  std::uint64_t h = 14695981039346656037ull ^ key;
  for (unsigned char c : AAppID) h = (h ^ c) * 1099511628211ull;
  // Shift-multiply-shift mixing spreads the high bits into the low 32 bits that are printed.
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Prints the low 32 bits as 8 lowercase hex digits, most significant first, e.g. 0x00ab12cd
  // gives "00ab12cd".
  for (int i = 7; i >= 0; --i) out.push_back(hex[(h >> (4 * i)) & 0xF]);
  return out;
}

}  // namespace zq
