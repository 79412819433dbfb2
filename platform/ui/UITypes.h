// The toolkit's component and transform kinds for asset data files, so views are laid out in
// data ("Prefab/View/..." templates) and their code finds the named children. Properties:
//   "Rect": anchorMin, anchorMax, pivot, size (the size delta), anchoredPosition ([x, y] each)
//   "Canvas": renderMode ("Overlay", "Camera", "World"), sortingOrder, planeDistance, overrideSorting
//   "CanvasScaler": referenceResolution, match, scaleMode ("ScaleWithScreenSize", "ConstantPixelSize"), scaleFactor
//   "CanvasGroup": alpha, interactable, blocksRaycasts      "RectMask"      "GraphicRaycaster"
//   "Image": color, sprite (resource path), imageType ("Simple", "Filled"), fillMethod ("Horizontal",
//            "Vertical", "Radial360"), fillOrigin, fillAmount, raycastTarget
//   "RawImage": color, texture (resource path), raycastTarget
//   "Text": text, fontSize, color, bold, alignment ("UpperLeft" .. "LowerRight"), wrap, truncate,
//           richText, lineSpacing, raycastTarget
//   "UIParticles": color (at the start), endColor, count, lifetime, speed, drag, size, seed, raycastTarget
//   "Shadow", "Outline": color, distance
//   "Button": interactable   "Toggle": isOn, group, graphic   "ToggleGroup": allowSwitchOff
//   "Slider": min, max, value, wholeNumbers, direction, fill, handle
//   "InputField": text, characterLimit, multiLine, textComponent, placeholder
//   "ScrollRect": content, viewport, horizontal, vertical
//   "VerticalLayoutGroup", "HorizontalLayoutGroup": padding [l, r, t, b], spacing, childAlignment,
//           childControlWidth, childControlHeight, childForceExpandWidth, childForceExpandHeight
//   "GridLayoutGroup": padding, cellSize, spacing, constraint, constraintCount, childAlignment
//   "LayoutElement": ignoreLayout, preferredWidth, preferredHeight
// Every graphic (Image, RawImage, Text, UIParticles) also takes enabled (false: made switched off).
// Colours are [r, g, b(, a)] in 0..1 or "#RRGGBB(AA)". References to other objects are paths
// from the object ("Label", "../Group", "." for itself), resolved once the tree is built.
#pragma once

namespace plat {

class ComponentTypes;

void RegisterUITypes(ComponentTypes& types);

}  // namespace plat
