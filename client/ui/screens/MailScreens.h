// The template kinds of the how-to-play pages, the bubble menu, the news and mail page with its
// rows and detail view, and the leaderboard panel with its rows; and their place in the client:
// the slots through which the services open and refresh them. Properties (paths below the
// component's object):
//   "TutorialView": check, close, next, prev, play, content, lights (array)
//   "BubbleMenuView": bg, view, view1, remove
//   "NewAndEmailView": tabs, tabImages, tabTexts (arrays: buttons, selection images, labels),
//                      register, email, news, updates, content, item, deleteRead, collectAll,
//                      updateContent, update
//   "ListItem_New": title, content, bg
//   "ListItem_Email": icon, title, delivery, expiration, self, new, newText, icons (five sprite
//                     names: no reward unread and read, reward unread, read, collected)
//   "EmailDetailView": close, collect, ok, from, mailTitle, title, delivery, content,
//                      expiration, bonusIcons (array), bonusTexts (array)
//   "LeaderBoardView": item, content, mine
//   "LeaderBoardItemView": self, avatar, name, rank, trophy, bg
#pragma once

namespace plat {
class ComponentTypes;
class Resources;
}  // namespace plat

void RegisterMailViewTypes(plat::ComponentTypes& types);
// Fills the tutorial, mail page, update-note and leaderboard slots of ClientScreens, and
// registers the stand-in pictures the rows show.
void InstallMailScreens(plat::Resources& resources);
