// Touch dispatch: the per-frame walk of the first two platform touches over the listeners.
#include "scene/input/InputDispatcher.h"

#include <algorithm>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

// Hands each of the first two platform touches to the registered listeners, once per frame. Update
// finds or makes the finger's record, refreshes it and lets Offer walk the listeners; an ended
// record is then wiped and pooled. Listeners may register or unregister from inside HandleTouch:
// the list keeps its length during a walk, and such changes are applied when the walk ends.
// Listeners are held as plain pointers, so they must unregister before they are destroyed.
InputDispatcher* InputDispatcher::CreateInstance() {
    if (InputDispatcher* existing = Instance()) return existing;
    plat::Engine* engine = plat::Engine::Current();
    if (engine == nullptr) return nullptr;
    plat::GameObject& object = engine->CreateObject("InputDispatcher");
    object.AddComponent<InputDispatcher>();
    return Instance();
}

void InputDispatcher::OnCreate() {
    TarnSingleton<InputDispatcher>::OnCreate();
    GetEngine().KeepAcrossLoads(GetGameObject());
}

// The stable sort keeps registration order among equal priorities: 5, 10, 5 becomes 10, first 5,
// second 5. Each sort asks all listeners in the list for their priority again.
void InputDispatcher::SortListeners() {
    std::stable_sort(m_touchListeners.begin(), m_touchListeners.end(),
                     [](const IInputListener* a, const IInputListener* b) { return a->GetPriority() > b->GetPriority(); });
}

// Looks at the waiting list too, so registering twice during one walk adds the listener once. One
// removed during the walk has only a null slot left, so it counts as unregistered and may register
// again.
bool InputDispatcher::IsRegistered(const IInputListener* listener) const {
    if (std::find(m_touchListeners.begin(), m_touchListeners.end(), listener) != m_touchListeners.end()) return true;
    return std::find(m_addedWhileWalking.begin(), m_addedWhileWalking.end(), listener) != m_addedWhileWalking.end();
}

void InputDispatcher::RegTouchListener(IInputListener* listener) {
    if (listener == nullptr || IsRegistered(listener)) return;
    if (m_walking) {
        m_addedWhileWalking.push_back(listener);
        return;
    }
    m_touchListeners.push_back(listener);
    SortListeners();
}

void InputDispatcher::UnRegTouchListener(IInputListener* listener) {
    if (listener == nullptr) return;
    // A record must never name a listener that is gone.
    for (const auto& record : m_records)
        if (record->Owner == listener) record->Owner = nullptr;
    std::erase(m_addedWhileWalking, listener);
    auto it = std::find(m_touchListeners.begin(), m_touchListeners.end(), listener);
    if (it == m_touchListeners.end()) return;
    // Erasing during a walk would shift later listeners down one place, and the index loop in
    // Offer would skip one of them.
    if (m_walking) {
        *it = nullptr;  // compacted once the walk is over
        m_removedWhileWalking = true;
    } else {
        m_touchListeners.erase(it);
    }
}

void InputDispatcher::Offer(QelTouch& touch) {
    // The cleanup sits in a destructor so that it also runs when an exception leaves the walk;
    // otherwise m_walking would stay set and later registrations would wait. Null slots go before
    // the new listeners are added, so SortListeners never calls through a null.
    struct WalkGuard {
        InputDispatcher& d;
        explicit WalkGuard(InputDispatcher& dispatcher) : d(dispatcher) { d.m_walking = true; }
        ~WalkGuard() {
            d.m_walking = false;
            if (d.m_removedWhileWalking) std::erase(d.m_touchListeners, nullptr);
            d.m_removedWhileWalking = false;
            if (!d.m_addedWhileWalking.empty()) {
                d.m_touchListeners.insert(d.m_touchListeners.end(), d.m_addedWhileWalking.begin(),
                                          d.m_addedWhileWalking.end());
                d.m_addedWhileWalking.clear();
                d.SortListeners();
            }
        }
    } guard(*this);
    // A listener that throws is logged and the walk goes on: the owner of a touch hears every
    // phase of it, its end included, whatever the listeners before it do.
    for (std::size_t i = 0; i < m_touchListeners.size(); ++i)
        if (IInputListener* listener = m_touchListeners[i])
            plat::Engine::SafeCall([listener, &touch] { listener->HandleTouch(touch); });
}

void InputDispatcher::Update() {
    plat::InputState& input = GetEngine().Service<plat::InputState>();
    const int n = input.TouchCount();
    // The limit applies to the position in the platform's touch list, not to the finger id.
    for (int i = 0; i < n && i < TOUCH_NUM_LIMIT; ++i) {
        const plat::Touch& platformTouch = *input.GetTouch(i);
        const bool overUI = input.IsPointerOverUi(platformTouch.m_FingerId);
        QelTouch* record = nullptr;
        auto found = m_dicOnStageTouch.find(platformTouch.m_FingerId);
        if (found != m_dicOnStageTouch.end()) {
            record = found->second;
            // Left tracking by a frame whose walk a listener broke off: its finger is a new touch now.
            if (record->IsEnded()) record->Reset();
        } else {
            // Released records are used again before new ones are made. m_records owns them by
            // unique_ptr, so the raw pointers in the map and the pool stay valid when that vector
            // grows.
            if (!m_touchCache.empty()) {
                record = m_touchCache.back();
                m_touchCache.pop_back();
            } else {
                m_records.push_back(std::make_unique<QelTouch>());
                record = m_records.back().get();
            }
            m_dicOnStageTouch[platformTouch.m_FingerId] = record;
        }
        // Refresh leaves Owner as it was, which is how a claim made at the start of a touch lasts
        // over the following frames.
        record->Refresh(platformTouch, overUI);
        Offer(*record);
        if (record->IsEnded()) {
            m_dicOnStageTouch.erase(platformTouch.m_FingerId);
            // Wiped only after the listeners have seen the end phase. This also clears the owner,
            // so the next finger to get this record starts unclaimed.
            record->Reset();
            m_touchCache.push_back(record);
        }
    }
}
