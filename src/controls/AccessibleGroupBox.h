#pragma once
// Assistive technology's view of group boxes (radio groups included): a group is named by its own
// title. Qt's default names a widget inside a group box by that box's title when no label names it, and
// so gave a group inside another group the outer one's title. The name is read from the title whenever
// it is asked for, so it follows a language switch.
class QGroupBox;

// Puts the group boxes' interface in front of Qt's own; idempotent. The program calls it once after
// making its application object; radio groups call it as they are made.
void InstallGroupBoxAccessibility();
