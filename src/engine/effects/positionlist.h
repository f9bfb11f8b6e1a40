#pragma once

#include <QVarLengthArray>

// The lists of the engine's effect objects: by position, with empty
// positions null, held inline so that the engine thread never allocates.
namespace positionlist {

template<class List, class T>
bool contains(const List& list, const T* pObject) {
    for (const T* pEntry : list) {
        if (pEntry == pObject) {
            return true;
        }
    }
    return false;
}

// Removes every occurrence; whether there was one.
template<class List, class T>
bool removeAll(List* pList, const T* pObject) {
    bool removed = false;
    for (int i = pList->size() - 1; i >= 0; --i) {
        if ((*pList)[i] == pObject) {
            pList->remove(i);
            removed = true;
        }
    }
    return removed;
}

// Puts the object at the position, padding with empty positions; refused
// for a position outside 0 to maxPositions - 1 or an object already there.
template<class T, int N>
bool addAt(QVarLengthArray<T*, N>* pList, T* pObject, int iIndex, int maxPositions) {
    if (iIndex < 0 || iIndex >= maxPositions || contains(*pList, pObject)) {
        return false;
    }
    while (iIndex >= pList->size()) {
        pList->append(nullptr);
    }
    (*pList)[iIndex] = pObject;
    return true;
}

enum class Removal {
    Removed,
    OutOfRange,
    SomethingElseThere,
};

// Empties the position when it holds the object.
template<class T, int N>
Removal removeAt(QVarLengthArray<T*, N>* pList, const T* pObject, int iIndex) {
    if (iIndex < 0 || iIndex >= pList->size()) {
        return Removal::OutOfRange;
    }
    if ((*pList)[iIndex] != pObject) {
        return Removal::SomethingElseThere;
    }
    (*pList)[iIndex] = nullptr;
    return Removal::Removed;
}

} // namespace positionlist
