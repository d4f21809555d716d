/*
 * The class registry is a list of class-reference functions appended under a mutex, and
 * ZQRegisteredClasses copies that list under the lock and then calls each function outside it. A
 * ClassInfo starts from copies of its parent's property, event and name tables, and AddProperty
 * puts the class's own entries on top, replacing an inherited entry of the same case-insensitive
 * name. Factories are looked up by the type_info of their signature, and NoFactory turns a failed
 * lookup into an exception.
 */
#include "foundation/classinfo.h"

#include <algorithm>
#include <mutex>

#include "foundation/asciicase.h"
#include "foundation/exception.h"
#include "foundation/format.h"

namespace zq {

namespace {
// The mutex and the list below are heap objects that are never deleted, so a registration or
// lookup made from another static object's constructor or destructor still finds them alive.
std::mutex& ClassRegistryLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<const ClassInfo& (*)()>& ClassRegistry() {
  static auto* r = new std::vector<const ClassInfo& (*)()>;
  return *r;
}
}  // namespace

bool ZQRegisterClass(const ClassInfo& (*AClass)()) {
  std::lock_guard<std::mutex> g(ClassRegistryLock());
  ClassRegistry().push_back(AClass);
  return true;
}

std::vector<const ClassInfo*> ZQRegisteredClasses() {
  std::vector<const ClassInfo& (*)()> fns;
  {
    std::lock_guard<std::mutex> g(ClassRegistryLock());
    fns = ClassRegistry();
  }
  std::vector<const ClassInfo*> r;
  r.reserve(fns.size());
  // The functions run after the lock is released: a reference that builds its ClassInfo on first
  // use may register or list classes itself, and the std::mutex is not recursive.
  for (auto fn : fns) r.push_back(&fn());
  return r;
}

const char* PropKindName(PropKind kind) {
  switch (kind) {
    case PropKind::Integer: return "Integer";
    case PropKind::Int64: return "Int64";
    case PropKind::Boolean: return "Boolean";
    case PropKind::Enumeration: return "Enumeration";
    case PropKind::Float: return "Float";
    case PropKind::Text: return "Text";
    case PropKind::Set: return "Set";
    case PropKind::Object: return "Object";
    case PropKind::Variant: return "Variant";
    case PropKind::Method: return "Method";
    case PropKind::Other: return "Other";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to PropKind.
  return "Other";
}

// The copied tables point at the parent's PropInfo objects; own_ stays empty here, so inherited
// entries remain owned by the parent.
ClassInfo::ClassInfo(std::string name, const ClassInfo* parent) : name_(std::move(name)), parent_(parent) {
  if (parent_) {
    props_ = parent_->props_;
    events_ = parent_->events_;
    byName_ = parent_->byName_;
  }
}

bool ClassInfo::InheritsFrom(const ClassInfo& c) const {
  for (const ClassInfo* p = this; p; p = p->parent_)
    if (p == &c) return true;
  return false;
}

const PropInfo* ClassInfo::FindProperty(std::string_view name) const {
  auto it = byName_.find(LowerAscii(name));
  // Properties and events share byName_, so one name is either a property or an event, and the
  // wrong lookup gives null.
  return it != byName_.end() && it->second->Kind != PropKind::Method ? it->second : nullptr;
}

const PropInfo* ClassInfo::FindEvent(std::string_view name) const {
  auto it = byName_.find(LowerAscii(name));
  return it != byName_.end() && it->second->Kind == PropKind::Method ? it->second : nullptr;
}

PropInfo& ClassInfo::AddProperty(PropInfo info) {
  own_.push_back(std::make_unique<PropInfo>(std::move(info)));
  PropInfo* p = own_.back().get();
  auto& list = p->Kind == PropKind::Method ? events_ : props_;
  std::string key = LowerAscii(p->Name);
  auto it = byName_.find(key);
  bool placed = false;
  // Example: the parent lists properties [A, B]. Redeclaring "b" as a property puts the new entry
  // in B's slot, giving [A, b]. Redeclaring it as an event erases B from props_ and, since placed
  // stays false, appends the entry to events_.
  if (it != byName_.end()) {
    // A redeclaration replaces the inherited entry, in its place.
    const PropInfo* old = it->second;
    for (auto* l : {&props_, &events_}) {
      auto pos = std::find(l->begin(), l->end(), old);
      if (pos == l->end()) continue;
      if (l == &list) {
        *pos = p;
        placed = true;
      } else {
        l->erase(pos);
      }
    }
  }
  if (!placed) list.push_back(p);
  byName_[key] = p;
  return *p;
}

void ClassInfo::AddFactory(const std::type_info& sig, void (*fn)()) {
  // A second factory with the same signature replaces the first. Signatures are compared with
  // type_info equality, not by address.
  for (auto& f : factories_)
    if (*f.first == sig) {
      f.second = fn;
      return;
    }
  factories_.emplace_back(&sig, fn);
}

ClassInfo::ErasedFn ClassInfo::FindFactory(const std::type_info& sig) const {
  for (auto& f : factories_)
    if (*f.first == sig) return f.second;
  return nullptr;
}

// Called by CreateInstance when no factory has the requested signature.
void ClassInfo::NoFactory() const {
  throw EInvalidCast(Format("Cannot create an instance of %s with these arguments", name_));
}

}  // namespace zq
