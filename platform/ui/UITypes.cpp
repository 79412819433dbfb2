// Factories that build the toolkit's components from asset data properties.
#include "platform/ui/UITypes.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

#include "platform/assets/AssetData.h"
#include "platform/assets/DataValues.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/UILook.h"
#include "platform/ui/UIParticles.h"
#include "platform/ui/Widgets.h"

namespace plat {
namespace {

using Json = nlohmann::json;

// Runs the reference links of an object once its whole tree exists.
class UILinks : public Component {
 public:
  // Filled by Link while components are being built, and run in the order they were added.
  std::vector<std::function<void()>> m_Links;

 protected:
  // The list is moved out and cleared before the loop, so a link that adds another cannot disturb
  // the vector being walked, and no link runs twice. Each one goes through SafeCall separately.
  void OnCreate() override {
    auto links = std::move(m_Links);
    m_Links.clear();
    for (auto& l : links) Engine::SafeCall(l);
  }
};

// All components of an object share one UILinks, made on the first call. Order is kept, which lets
// a component queue its starting value after the references that value needs.
void Link(GameObject& o, std::function<void()> f) {
  UILinks* l = o.GetComponent<UILinks>();
  if (!l) l = &o.AddComponent<UILinks>();
  l->m_Links.push_back(std::move(f));
}

// Walks the path one step at a time from the given transform. "../Panel/Label" goes up to the
// parent, then to Panel, then to Label. Empty and "." steps stay in place, so an empty path gives
// the start itself and a leading slash changes nothing. The result is null as soon as a step finds
// nothing.
Transform* Resolve(Transform& from, const std::string& path) {
  Transform* t = &from;
  std::size_t i = 0;
  // With no slash left, the step ends at the path's end and i moves one past it, which stops the
  // loop. For "a/b" i takes the values 0, 2 and 4, and 4 exceeds the length of 3.
  while (t && i <= path.size()) {
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string step = path.substr(i, slash - i);
    if (step == "..") t = t->Parent();
    else if (!step.empty() && step != ".") t = t->Find(step);
    i = slash + 1;
  }
  return t;
}

// Splits the work in two: the path is read from the data now, so a value that is not a string
// throws while the component is built, but the lookup waits until the links run. A missing key
// queues nothing and leaves the reference as it was.
template <class T>
void LinkTo(GameObject& o, const Json& p, const char* key, std::function<void(T*)> set) {
  if (!p.contains(key)) return;
  const std::string path = p.at(key).get<std::string>();
  GameObject* self = &o;
  // The path is copied because the data may be gone by then. The key is kept as a bare pointer, so
  // callers must pass a string literal or something that lives as long.
  Link(o, [self, path, set, key] {
    Transform* t = Resolve(self->GetTransform(), path);
    T* found = t ? t->GetGameObject().GetComponent<T>() : nullptr;
    // A missing object and an object without the wanted component end in the same error, which
    // names the key, the owner and the path.
    if (!found) throw std::runtime_error(std::string("\"") + key + "\" of \"" + self->Name() + "\" finds nothing at \"" + path + "\"");
    set(found);
  });
}

// Only a missing key gives the fallback; a value of the wrong shape throws, so mistakes in the
// data are not silently replaced.
Vec2 V2(const Json& p, const char* key, Vec2 fallback) {
  if (!p.contains(key)) return fallback;
  const Json& v = p.at(key);
  if (!v.is_array() || v.size() != 2) throw std::runtime_error(std::string("\"") + key + "\" must be [x, y]");
  return {DataFloatValue(v[0], key), DataFloatValue(v[1], key)};
}

// Takes either a string or an array of three or four numbers. With three, alpha is 1, whatever
// alpha the fallback has.
Color Col(const Json& p, const char* key, Color fallback) {
  if (!p.contains(key)) return fallback;
  const Json& v = p.at(key);
  if (v.is_string()) {
    // A string is tried as the value of a rich-text colour tag around a single "x", so data
    // accepts the same colours as text does. For "red" the parser sees "<color=red>x</color>".
    // Exactly one span holding just "x" means the tag was understood, and its style carries the
    // colour.
    const auto spans = ParseRichText("<color=" + v.get<std::string>() + ">x</color>", {}, true);
    if (spans.size() != 1 || spans[0].m_Text != "x") throw std::runtime_error(std::string("\"") + key + "\" is not a colour");
    return spans[0].m_Style.m_Color;
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw std::runtime_error(std::string("\"") + key + "\" must be [r, g, b(, a)]");
  return {DataFloatValue(v[0], key), DataFloatValue(v[1], key), DataFloatValue(v[2], key), v.size() == 4 ? DataFloatValue(v[3], key) : 1.0f};
}

// Names must match exactly, including case. An unknown name throws instead of giving the fallback,
// which is for a missing key only.
template <class E>
E Choice(const Json& p, const char* key, E fallback, std::initializer_list<std::pair<const char*, E>> names) {
  if (!p.contains(key)) return fallback;
  const std::string s = p.at(key).get<std::string>();
  for (const auto& [n, e] : names)
    if (s == n) return e;
  throw std::runtime_error(std::string("\"") + key + "\" has no choice \"" + s + "\"");
}

TextAnchor Anchor(const Json& p, const char* key) {
  using A = TextAnchor;
  return Choice<A>(p, key, A::UpperLeft,
                   {{"UpperLeft", A::UpperLeft}, {"UpperCenter", A::UpperCenter}, {"UpperRight", A::UpperRight},
                    {"MiddleLeft", A::MiddleLeft}, {"MiddleCenter", A::MiddleCenter}, {"MiddleRight", A::MiddleRight},
                    {"LowerLeft", A::LowerLeft}, {"LowerCenter", A::LowerCenter}, {"LowerRight", A::LowerRight}});
}

// The order is left, right, top, bottom, not clockwise as in CSS.
Padding Pad(const Json& p) {
  if (!p.contains("padding")) return {};
  const Json& v = p.at("padding");
  if (!v.is_array() || v.size() != 4) throw std::runtime_error("\"padding\" must be [left, right, top, bottom]");
  return {DataFloatValue(v[0], "padding"), DataFloatValue(v[1], "padding"), DataFloatValue(v[2], "padding"), DataFloatValue(v[3], "padding")};
}

// Fallbacks are the graphic's current values, so properties left out keep the component's own
// defaults. SetEnabled is called only when the data says so.
void GraphicProps(Graphic& g, const Json& p) {
  g.SetColor(Col(p, "color", g.GetColor()));
  g.SetRaycastTarget(p.value("raycastTarget", g.RaycastTarget()));
  if (p.contains("enabled")) g.SetEnabled(p.at("enabled").get<bool>());
}

// Registers a factory that adds the component first and then applies the properties, so the
// callback can already reach the component's object and engine. If the callback throws, the
// component has already been added. The object owns it; the returned pointer is only a view.
template <class T>
void Simple(ComponentTypes& types, const char* name, std::function<void(T&, const Json&)> props) {
  types.Register(name, [props](GameObject& o, const Json& p) -> Component* {
    T& c = o.AddComponent<T>();
    props(c, p);
    return &c;
  });
}

// Shared by the vertical and horizontal groups. Settings left out are set to the values here, such
// as false for each flag, and not to what the group had before.
void LayoutProps(HorizontalOrVerticalLayoutGroup& g, const Json& p) {
  g.m_Padding = Pad(p);
  g.m_Spacing = DataFloat(p, "spacing", 0.0f);
  g.m_ChildAlignment = Anchor(p, "childAlignment");
  g.m_ChildControlWidth = p.value("childControlWidth", false);
  g.m_ChildControlHeight = p.value("childControlHeight", false);
  g.m_ChildForceExpandWidth = p.value("childForceExpandWidth", false);
  g.m_ChildForceExpandHeight = p.value("childForceExpandHeight", false);
}

}  // namespace

// Each name registered here is the component kind that asset data asks for. Properties are checked
// as they are read, while references to other objects are queued with Link or LinkTo because those
// objects may not exist yet.
void RegisterUITypes(ComponentTypes& types) {
  types.Register("Rect", [](GameObject& o, const Json& p) -> Component* {
    // All values are read before the object is touched, so a malformed one throws without leaving
    // a half-changed rect.
    const Vec2 anchorMin = V2(p, "anchorMin", {0.5f, 0.5f}), anchorMax = V2(p, "anchorMax", {0.5f, 0.5f});
    const Vec2 pivot = V2(p, "pivot", {0.5f, 0.5f}), size = V2(p, "size", {100, 100});
    const bool hasPosition = p.contains("anchoredPosition");
    const Vec2 position = V2(p, "anchoredPosition", {});
    // The rect comes from RectTransform::Of and not from Simple, which would call AddComponent.
    RectTransform& r = RectTransform::Of(o);
    r.SetAnchors(anchorMin, anchorMax);
    r.SetPivot(pivot);
    r.SetSizeDelta(size);
    // Without the key the position is left as it stands, not moved to zero.
    if (hasPosition) r.SetAnchoredPosition(position);
    return &r;
  });
  Simple<Canvas>(types, "Canvas", [](Canvas& c, const Json& p) {
    using M = Canvas::RenderMode;
    c.SetRenderMode(Choice<M>(p, "renderMode", M::ScreenSpaceOverlay,
                              {{"Overlay", M::ScreenSpaceOverlay}, {"Camera", M::ScreenSpaceCamera}, {"World", M::WorldSpace}}));
    c.SetSortingOrder(DataInt(p, "sortingOrder", 0, -32768, 32767));
    c.SetPlaneDistance(DataFloat(p, "planeDistance", 100.0f));
    c.SetOverrideSorting(p.value("overrideSorting", false));
  });
  Simple<CanvasScaler>(types, "CanvasScaler", [](CanvasScaler& s, const Json& p) {
    using S = CanvasScaler::ScaleMode;
    s.m_ScaleMode = Choice<S>(p, "scaleMode", S::ScaleWithScreenSize,
                              {{"ScaleWithScreenSize", S::ScaleWithScreenSize}, {"ConstantPixelSize", S::ConstantPixelSize}});
    // Falls back to the scaler's own reference resolution, unlike the scale mode above, whose
    // default is fixed here.
    s.m_ReferenceResolution = V2(p, "referenceResolution", s.m_ReferenceResolution);
    s.m_MatchWidthOrHeight = DataFloat(p, "match", 0.0f, 0, 1);
    s.m_ScaleFactor = DataFloat(p, "scaleFactor", 1.0f, 0.001, 1000);
  });
  Simple<CanvasGroup>(types, "CanvasGroup", [](CanvasGroup& g, const Json& p) {
    g.SetAlpha(DataFloat(p, "alpha", 1.0f, 0, 1));
    g.m_Interactable = p.value("interactable", true);
    g.m_BlocksRaycasts = p.value("blocksRaycasts", true);
  });
  Simple<RectMask>(types, "RectMask", [](RectMask&, const Json&) {});
  Simple<GraphicRaycaster>(types, "GraphicRaycaster", [](GraphicRaycaster&, const Json&) {});
  Simple<Image>(types, "Image", [](Image& i, const Json& p) {
    GraphicProps(i, p);
    if (p.contains("sprite"))
      i.SetSprite(i.GetEngine().Service<Resources>().Load<Sprite>(p.at("sprite").get<std::string>()));
    using T = Image::Type;
    using F = Image::FillMethod;
    // ("type" names the component kind itself.)
    i.m_Type = Choice<T>(p, "imageType", T::Simple, {{"Simple", T::Simple}, {"Filled", T::Filled}, {"Sliced", T::Sliced}});
    i.m_FillMethod = Choice<F>(p, "fillMethod", F::Horizontal,
                               {{"Horizontal", F::Horizontal}, {"Vertical", F::Vertical}, {"Radial360", F::Radial360}});
    i.m_FillOrigin = DataInt(p, "fillOrigin", 0, 0, 3);
    i.SetFillAmount(DataFloat(p, "fillAmount", 1.0f, 0, 1));
    i.m_SliceScale = DataFloat(p, "sliceScale", 1.0f, 0, 1000);
    // The shared look of panels and buttons, taken on the first drawing; "look" names one
    // instead of the one the shared rule picks.
    using L = UILook;
    i.m_LookPending = true;
    // Naming "Flat" differs from leaving the key out: the first sets m_NamedLook, while the second
    // leaves it alone so that the shared rule decides.
    if (p.contains("look"))
      i.m_NamedLook = Choice<L>(p, "look", L::Flat,
                                {{"Flat", L::Flat}, {"Panel", L::Panel}, {"PanelTop", L::PanelTop},
                                 {"PanelBottom", L::PanelBottom}, {"Button", L::Button},
                                 {"ButtonFace", L::ButtonFace}});
  });
  Simple<RawImage>(types, "RawImage", [](RawImage& i, const Json& p) {
    GraphicProps(i, p);
    if (p.contains("texture"))
      i.SetTexture(i.GetEngine().Service<Resources>().Load<Texture>(p.at("texture").get<std::string>()));
  });
  Simple<Text>(types, "Text", [](Text& t, const Json& p) {
    GraphicProps(t, p);
    t.SetText(p.value("text", std::string()));
    t.m_FontSize = DataInt(p, "fontSize", 14, 0, 4096);
    t.m_Bold = p.value("bold", false);
    t.m_Alignment = Anchor(p, "alignment");
    // Data holds a plain yes or no here, which is turned into one of the two wrap modes.
    t.m_HorizontalOverflow = p.value("wrap", true) ? Text::WrapMode::Wrap : Text::WrapMode::Overflow;
    t.m_TruncateLines = p.value("truncate", false);
    t.m_RichText = p.value("richText", true);
    t.m_LineSpacing = DataFloat(p, "lineSpacing", 1.0f, -100, 100);
    t.m_BestFit = p.value("bestFit", false);
    t.m_MinFontSize = DataInt(p, "minFontSize", 10, 1, 4096);
    t.m_Ellipsis = p.value("ellipsis", false);
  });
  Simple<UIParticles>(types, "UIParticles", [](UIParticles& u, const Json& p) {
    GraphicProps(u, p);
    UIParticles::Settings& s = u.m_Settings;
    s.m_EndColor = Col(p, "endColor", s.m_EndColor);
    // The upper bound equals the cap that the burst's own emission applies, and the lifetime's
    // lower bound below equals its floor. Change them together, or data could ask for values that
    // emission then cuts.
    s.m_Count = DataInt(p, "count", s.m_Count, 0, 256);
    s.m_Lifetime = DataFloat(p, "lifetime", s.m_Lifetime, 0.01, 60);
    s.m_Speed = DataFloat(p, "speed", s.m_Speed, 0, 100000);
    s.m_Drag = DataFloat(p, "drag", s.m_Drag, 0, 1000);
    s.m_Size = DataFloat(p, "size", s.m_Size, 0, 10000);
    // The seed is read as an int, so data can give only 0 to 2147483647 although the field has 64
    // bits. The default, 23372, fits and survives the cast.
    s.m_Seed = static_cast<std::uint64_t>(DataInt(p, "seed", static_cast<int>(s.m_Seed), 0, 2147483647));
  });
  Simple<Shadow>(types, "Shadow", [](Shadow& s, const Json& p) {
    s.m_EffectColor = Col(p, "color", s.m_EffectColor);
    s.m_EffectDistance = V2(p, "distance", s.m_EffectDistance);
  });
  Simple<Outline>(types, "Outline", [](Outline& s, const Json& p) {
    s.m_EffectColor = Col(p, "color", s.m_EffectColor);
    s.m_EffectDistance = V2(p, "distance", s.m_EffectDistance);
  });
  Simple<Button>(types, "Button", [](Button& b, const Json& p) { b.SetInteractable(p.value("interactable", true)); });
  Simple<ToggleGroup>(types, "ToggleGroup", [](ToggleGroup& g, const Json& p) { g.m_AllowSwitchOff = p.value("allowSwitchOff", false); });
  Simple<Toggle>(types, "Toggle", [](Toggle& t, const Json& p) {
    t.SetInteractable(p.value("interactable", true));
    // Set before the links are queued, so the graphic's link below reads the loaded state.
    t.SetIsOnWithoutNotify(p.value("isOn", false));
    Toggle* self = &t;
    LinkTo<Graphic>(t.GetGameObject(), p, "graphic", [self](Graphic* g) {
      self->m_Graphic = g;
      // Brings the graphic in line with the loaded state: a toggle that starts off has its graphic
      // disabled. This overrides any "enabled" given in the graphic's own data.
      g->SetEnabled(self->IsOn());
    });
    LinkTo<ToggleGroup>(t.GetGameObject(), p, "group", [self](ToggleGroup* g) { self->SetGroup(g); });
  });
  Simple<Slider>(types, "Slider", [](Slider& s, const Json& p) {
    using D = Slider::Direction;
    s.SetInteractable(p.value("interactable", true));
    s.m_Direction = Choice<D>(p, "direction", D::LeftToRight,
                              {{"LeftToRight", D::LeftToRight}, {"RightToLeft", D::RightToLeft},
                               {"BottomToTop", D::BottomToTop}, {"TopToBottom", D::TopToBottom}});
    s.m_MinValue = DataFloat(p, "min", 0.0f);
    s.m_MaxValue = DataFloat(p, "max", 1.0f);
    s.m_WholeNumbers = p.value("wholeNumbers", false);
    // The fallback is the minimum just read, so this must come after it. With "min" 5 and no
    // "value", the slider starts at 5.
    const float value = DataFloat(p, "value", s.m_MinValue);
    Slider* self = &s;
    LinkTo<RectTransform>(s.GetGameObject(), p, "fill", [self](RectTransform* r) { self->m_FillRect = r; });
    LinkTo<RectTransform>(s.GetGameObject(), p, "handle", [self](RectTransform* r) { self->m_HandleRect = r; });
    // Queued after the fill and handle links, so both rects are already assigned when the value is
    // set.
    Link(s.GetGameObject(), [self, value] { self->SetValueWithoutNotify(value); });
  });
  Simple<InputField>(types, "InputField", [](InputField& f, const Json& p) {
    f.SetInteractable(p.value("interactable", true));
    f.m_CharacterLimit = DataInt(p, "characterLimit", 0, 0, 1000000);
    f.m_MultiLine = p.value("multiLine", false);
    InputField* self = &f;
    // Copied into a string now, because the link below runs later and must not refer to the data.
    const std::string text = p.value("text", std::string());
    LinkTo<Text>(f.GetGameObject(), p, "textComponent", [self](Text* t) { self->m_TextComponent = t; });
    LinkTo<Text>(f.GetGameObject(), p, "placeholder", [self](Text* t) { self->m_Placeholder = t; });
    // Queued last, so the text component and placeholder are already assigned when the first text
    // is set.
    Link(f.GetGameObject(), [self, text] { self->SetTextWithoutNotify(text); });
  });
  Simple<ScrollRect>(types, "ScrollRect", [](ScrollRect& s, const Json& p) {
    s.m_Horizontal = p.value("horizontal", true);
    s.m_Vertical = p.value("vertical", true);
    ScrollRect* self = &s;
    // Content and viewport are separate links, each reporting its own path if it finds nothing.
    LinkTo<RectTransform>(s.GetGameObject(), p, "content", [self](RectTransform* r) { self->m_Content = r; });
    LinkTo<RectTransform>(s.GetGameObject(), p, "viewport", [self](RectTransform* r) { self->m_Viewport = r; });
  });
  Simple<VerticalLayoutGroup>(types, "VerticalLayoutGroup", [](VerticalLayoutGroup& g, const Json& p) { LayoutProps(g, p); });
  Simple<HorizontalLayoutGroup>(types, "HorizontalLayoutGroup", [](HorizontalLayoutGroup& g, const Json& p) { LayoutProps(g, p); });
  Simple<GridLayoutGroup>(types, "GridLayoutGroup", [](GridLayoutGroup& g, const Json& p) {
    using C = GridLayoutGroup::Constraint;
    // The grid does not use LayoutProps: its spacing is an [x, y] pair, and cell size and spacing
    // fall back to the group's own values.
    g.m_Padding = Pad(p);
    g.m_CellSize = V2(p, "cellSize", g.m_CellSize);
    g.m_Spacing = V2(p, "spacing", g.m_Spacing);
    g.m_ChildAlignment = Anchor(p, "childAlignment");
    g.m_Constraint = Choice<C>(p, "constraint", C::Flexible,
                               {{"Flexible", C::Flexible}, {"FixedColumnCount", C::FixedColumnCount}, {"FixedRowCount", C::FixedRowCount}});
    // Read whichever constraint is chosen, with 2 when the key is left out, so switching the
    // constraint in data needs no other change.
    g.m_ConstraintCount = DataInt(p, "constraintCount", 2, 1, 10000);
  });
  Simple<LayoutElement>(types, "LayoutElement", [](LayoutElement& e, const Json& p) {
    e.m_IgnoreLayout = p.value("ignoreLayout", false);
    // A size left out becomes -1, which keeps it apart from an element that asks for a size of
    // zero.
    e.m_PreferredWidth = DataFloat(p, "preferredWidth", -1.0f);
    e.m_PreferredHeight = DataFloat(p, "preferredHeight", -1.0f);
  });
}

}  // namespace plat
