#include "platform/discs/DiscFolderName.h"

namespace tonwick {
namespace {

// File names hold at most 255 bytes; this leaves room for the uniqueness suffix.
constexpr qsizetype maximumNameBytes = 240;

bool isControl(QChar character) {
    return character.category() == QChar::Other_Control;
}

QString cutToBytes(const QString& name, qsizetype bytes) {
    qsizetype used = 0;
    qsizetype index = 0;
    while (index < name.size()) {
        // A surrogate pair is one character; never split it.
        const qsizetype length = name[index].isHighSurrogate() && index + 1 < name.size() ? 2 : 1;
        used += name.mid(index, length).toUtf8().size();
        if (used > bytes)
            break;
        index += length;
    }
    return name.left(index);
}

} // namespace

QString discFolderName(const QString& volumeName) {
    QString name;
    for (QChar character : volumeName)
        name += character == '/' ? QChar('-') : isControl(character) ? QChar(' ') : character;
    name = cutToBytes(name.trimmed(), maximumNameBytes).trimmed();
    if (name.isEmpty() || name == "." || name == "..")
        return "Audio CD";
    return name;
}

QString discFolderCandidate(const QString& name, int attempt) {
    return attempt <= 1 ? name : name + ' ' + QString::number(attempt);
}

} // namespace tonwick
