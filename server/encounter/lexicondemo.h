// The training lexicon, read from a tab-separated text file at init time
// (server/demo/demo-lexicon.tsv).
#pragma once

#include <QString>

namespace cvn::srv {

class Store;

// Loads the lexicon file into the store in one transaction. False with error (file and
// line) on a bad line, and then nothing of the file is kept.
bool loadLexiconDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
