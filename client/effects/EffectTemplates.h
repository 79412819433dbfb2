// What the stand-in effect templates of the skills carry besides their particles: the parts
// each effect class animates (rockets, a ship, orbs, rings, cones, souls, axes, a shield, a
// critter, a blaze), built from plain meshes, trails and particles and wired to the class's
// template fields, so that every skill's effect is visible and told apart from the others.
#pragma once

namespace plat {
class GameObject;
}

// Adds the effect class of that skill, with its parts, to a template's root; false when the
// skill's effect carries no class of its own.
bool AddSkillEffectClass(plat::GameObject& root, int skillId);
bool HasSkillEffectClass(int skillId);
