// SPDX-License-Identifier: GPL-3.0-or-later
// How tests and benchmarks reach a window's controls, actions, keys and models: by object
// name, the window keeping its fields to itself.
#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace norvik::test {

// What widget() throws when the object asked for is missing or of another type. A test that
// meets it fails with its message; a benchmark stops with it.
class MissingWidget : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The object named `name` below `root` (its children first, then theirs, as
// QObject::findChild looks), which must be a T. Throws MissingWidget, naming the window, the
// name and the type, when there is none by that name or the first is not a T. The windows
// that the main window owns hold names of its own ("SpeedButton2", "lstkeys", "pbottom"):
// its controls, made before them, are found first; ask those windows for theirs.
template <class T>
T* widget(const QObject& root, const char* name) {
  QObject* found = root.findChild<QObject*>(QString::fromUtf8(name));
  const auto where = [&] {
    const QString rootName = root.objectName();
    return std::string(root.metaObject()->className()) +
           (rootName.isEmpty() ? std::string() : " \"" + rootName.toStdString() + '"');
  };
  if (!found) throw MissingWidget("no object named \"" + std::string(name) + "\" below " + where());
  T* typed = qobject_cast<T*>(found);
  if (!typed)
    throw MissingWidget("\"" + std::string(name) + "\" below " + where() + " is a " +
                        found->metaObject()->className() + ", not a " +
                        T::staticMetaObject.className());
  return typed;
}

}  // namespace norvik::test
