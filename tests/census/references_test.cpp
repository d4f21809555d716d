// The census of references to components: every class of the library that
// publishes a component-valued property, directly, in a published sub-object
// or in an item of a published collection, is found from the property tables
// (the program links every library whole, so every class has registered
// itself). For each such property a component of another owner is set, then
// freed; the page is rendered and the component's events are fired. The
// property must read empty (or its list item be gone), and nothing may touch
// the freed component (the address sanitizer build proves that part).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "events/func.h"
#include "foundation/classinfo.h"
#include "foundation/collection.h"
#include "foundation/component.h"
#include "foundation/properties.h"
#include "framework/component.h"
#include "framework/jqcontainer.h"
#include "framework/region.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/testing.h"

namespace zq {
namespace {

// One component-valued property found in a component's tree.
struct TFound {
  std::string Path;             // e.g. "JQIntroControlList[0].Control"
  TPersistent* Holder;          // the object that publishes it
  const PropInfo* Prop;
  TCollection* List = nullptr;  // the collection that holds Holder, if any
};

// A published event function found in the tree, by property path.
struct TEventPath {
  std::string Path;
};

bool IsComponentClass(const ClassInfo* c) { return c && c->InheritsFrom(TComponent::StaticClass()); }

// Walks the published object properties of AObj: component-valued ones are
// collected, sub-objects and collections are entered (a collection gets one
// item when it has none, so that its item class is seen).
void Walk(TPersistent* AObj, const std::string& APath, TCollection* AList, int ADepth,
          std::set<const TObject*>& ASeen, std::vector<TFound>& AFound,
          std::vector<TEventPath>& AEvents) {
  if (!AObj || ADepth > 6 || !ASeen.insert(AObj).second) return;
  for (const PropInfo* p : AObj->ClassType().Properties()) {
    if (p->Kind != PropKind::Object) continue;
    const std::string path = APath.empty() ? p->Name : APath + "." + p->Name;
    if (IsComponentClass(p->ObjectClass())) {
      if (p->IsWritable()) AFound.push_back({path, AObj, p, AList});
      continue;
    }
    TObject* value = nullptr;
    try {
      value = GetObjectProp(AObj, *p);
    } catch (const Exception&) {
      continue;
    }
    if (auto* list = dynamic_cast<TCollection*>(value)) {
      if (list->Count() == 0) {
        try {
          list->Add();
        } catch (const Exception&) {
        }
      }
      for (int i = 0; i < list->Count(); ++i)
        Walk(list->Items(i), path + "[" + std::to_string(i) + "]", list, ADepth + 1, ASeen, AFound,
             AEvents);
    } else if (auto* sub = dynamic_cast<TPersistent*>(value)) {
      // An event function is fired by its path, and walked like any other
      // sub-object (its lock indicator is a reference too).
      if (dynamic_cast<TIWZQFunc*>(value)) AEvents.push_back({path});
      if (!dynamic_cast<TComponent*>(sub)) Walk(sub, path, nullptr, ADepth + 1, ASeen, AFound, AEvents);
    }
  }
}

bool SkippedClass(const ClassInfo& c);

// The classes to try as the target of a property of class ADeclared: a jQuery
// container (a control that renders) where the class allows one, then the
// declared class, then every library class derived from it.
std::vector<const ClassInfo*> TargetClasses(const ClassInfo& ADeclared) {
  std::vector<const ClassInfo*> r;
  auto add = [&](const ClassInfo* c) {
    if (c->InheritsFrom(ADeclared) && !SkippedClass(*c) && c->CanCreate<TComponent, TComponent*>() &&
        std::find(r.begin(), r.end(), c) == r.end())
      r.push_back(c);
  };
  add(&TIWZQJQContainer::StaticClass());
  add(&ADeclared);
  for (const ClassInfo* c : ZQRegisteredClasses()) add(c);
  return r;
}

// Sets a component of another owner into the property: owned by a region of
// the form, else by another form of the session (a component that only a form
// may own). The target is filled like a census subject (one item in each
// collection), so a property that wants, say, a lock indicator with an item
// takes it. Returns the owner to free, or null when no target was taken.
TComponent* SetTargetOfAnotherOwner(const TFound& AFound, TIWAppForm& AForm, TIWApplication& ASession) {
  for (int ownerKind = 0; ownerKind < 2; ++ownerKind)
    for (const ClassInfo* cls : TargetClasses(*AFound.Prop->ObjectClass())) {
      TComponent* owner = nullptr;
      if (ownerKind == 0) {
        auto* region = Create<TIWRegion>(&AForm);
        region->SetName("CensusOwner");
        region->SetParent(&AForm);
        owner = region;
      } else {
        owner = Create<TIWAppForm>(&ASession);
        owner->SetName("CensusOwnerForm");
      }
      try {
        TComponent* target = cls->CreateInstance<TComponent, TComponent*>(owner);
        target->SetName("CensusTarget");
        if (auto* control = dynamic_cast<TIWBaseControl*>(target))
          if (auto* parent = dynamic_cast<TIWBaseControl*>(owner)) control->SetParent(parent);
        std::set<const TObject*> seen;
        std::vector<TFound> ignored;
        std::vector<TEventPath> ignoredEvents;
        Walk(target, "", nullptr, 0, seen, ignored, ignoredEvents);
        SetObjectProp(AFound.Holder, *AFound.Prop, target);
        if (GetObjectProp(AFound.Holder, *AFound.Prop) == target) return owner;
      } catch (const Exception&) {
      }
      Free(owner);
    }
  return nullptr;
}

bool SkippedClass(const ClassInfo& c) {
  // Hosts, not components that refer to others.
  return c.InheritsFrom(TIWAppForm::StaticClass()) || c.Name() == "TComponent";
}

TEST(ReferenceCensus, EveryComponentValuedPropertyLetsGoOfAFreedComponentOfAnotherOwner) {
  hosttest::THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    return f;
  });
  TIWAppForm& form = host.Form();
  std::set<std::string> covered;  // "Class.Path" of every property tried
  std::vector<std::string> classesWithReferences;
  int tried = 0;

  for (const ClassInfo* cls : ZQRegisteredClasses()) {
    if (!IsComponentClass(cls) || SkippedClass(*cls) || !cls->CanCreate<TComponent, TComponent*>())
      continue;
    // Discover the properties on a first instance.
    std::vector<TFound> found;
    std::vector<TEventPath> events;
    {
      TComponent* probe = nullptr;
      try {
        probe = cls->CreateInstance<TComponent, TComponent*>(&form);
      } catch (const Exception&) {
        continue;  // a component that cannot be placed on a form
      }
      std::set<const TObject*> seen;
      Walk(probe, "", nullptr, 0, seen, found, events);
      Free(probe);
    }
    if (found.empty()) continue;
    classesWithReferences.push_back(cls->Name());
    // Then one fresh instance for each property found.
    for (std::size_t k = 0; k < found.size(); ++k) {
      SCOPED_TRACE(cls->Name() + "." + found[k].Path);
      auto* comp = cls->CreateInstance<TComponent, TComponent*>(&form);
      comp->SetName("CensusComp");
      if (auto* control = dynamic_cast<TIWBaseControl*>(comp)) control->SetParent(&form);
      std::vector<TFound> again;
      std::vector<TEventPath> evs;
      std::set<const TObject*> seen;
      Walk(comp, "", nullptr, 0, seen, again, evs);
      ASSERT_EQ(again.size(), found.size());
      TFound f = again[k];
      TComponent* owner = SetTargetOfAnotherOwner(f, form, host.Session());
      ASSERT_NE(owner, nullptr) << "no component of another owner was taken by the property";
      const int before = f.List ? f.List->Count() : 0;
      Free(owner);  // and the target with it
      ++tried;
      covered.insert(cls->Name() + "." + f.Path);
      // The property reads empty, or its item left the list.
      if (f.List && f.List->Count() < before) {
        EXPECT_EQ(f.List->Count(), before - 1);
      } else {
        EXPECT_EQ(GetObjectProp(f.Holder, *f.Prop), nullptr) << "the reference was not cleared";
      }
      // The page renders with the component on it ...
      EXPECT_EQ(host.Get("/").Code(), 200);
      // ... a callback renders it again ...
      host.Session().CallBacks().Register("CensusProbe", [&](TStringList&) {
        // The refresh cycle renders it into the callback's response.
        if (auto* html = dynamic_cast<TIWBaseHTML40Component*>(comp)) html->SetDoRefreshControl(true);
      });
      const hosttest::TCallbackResult probe = host.Callback("CensusProbe");
      EXPECT_EQ(probe.Code, 200) << probe.Error << probe.Body.substr(0, 300);
      // ... and its client events reach it.
      if (auto* jq = dynamic_cast<TIWZQJQComponent*>(comp))
        for (const TEventPath& e : evs) host.Callback(jq->GetCallbackName(), {{"ajaxevent", e.Path}});
      Free(comp);
    }
  }

  // The census sees the library's references (a census that found nothing
  // would prove nothing).
  for (const char* known :
       {"TIWZQJQIntro.JQIntroControlList[0].Control", "TIWZQJQSignature.JQSignatureOptions.UndoControl",
        "TIWZQJQContextMenu.JQContextMenuOptions.SelectorList[0].Control",
        "TIWZQJQLockIndicator.Indicators[0].Control", "TIWZQJQContainer.ContextMenu",
        "TIWZQJQContainer.Intro"})
    EXPECT_EQ(covered.count(known), 1u) << known << " not found by the census";
  EXPECT_GT(tried, 6);
  std::string all;
  for (const std::string& c : covered) all += c + "\n";
  RecordProperty("covered", all);
}

}  // namespace
}  // namespace zq
