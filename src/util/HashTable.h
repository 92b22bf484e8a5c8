#pragma once

#include "util/CodedError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// Text keys to values with chained buckets and a slot pool that grows in chunks. Callers walk
// the table with Keys()/Values() and rely on that order: buckets ascending, then each chain in
// insertion order. Object values are kept as std::shared_ptr, so the table shares, never copies.
template <typename Value = QVariant> class HashTable {
public:
    HashTable() { SetSize(1024, 2048, 1024); }

    bool IgnoreCase() const { return mIgnoreCase; }
    void IgnoreCase(bool on) {
        if (mCount != 0)
            throw CodedError(1001, QStringLiteral("The Hash Table isn't empty"));
        mIgnoreCase = on;
    }

    // Discards every entry. A list or chunk size below 1 keeps the current one.
    void SetSize(qint32 buckets, qint32 listSize = 0, qint32 chunkSize = 0) {
        if (buckets < 1)
            throw invalidArgument();
        if (listSize >= 1)
            mListSize = listSize;
        if (chunkSize >= 1)
            mChunkSize = chunkSize;
        mBuckets.assign(static_cast<std::size_t>(buckets), 0);
        mSlots.clear();
        mSlots.resize(1); // slot 0 marks "none" and never holds an entry
        mFreeHead = 0;
        mCount = 0;
        mPoolSize = mListSize;
    }

    bool Exists(const QString& key) const { return find(key).slot != 0; }

    void Add(const QString& key, const Value& value) {
        const Position pos = find(key);
        if (pos.slot != 0)
            throw CodedError(
                457, QStringLiteral("This key is already associated with an element of this collection"));
        insert(pos, value);
    }

    // An absent key gives an empty value and creates nothing.
    Value item(const QString& key) const {
        const Position pos = find(key);
        return pos.slot != 0 ? slotAt(pos.slot).value : Value{};
    }

    void item(const QString& key, const Value& value) {
        const Position pos = find(key);
        if (pos.slot != 0)
            slotAt(pos.slot).value = value;
        else
            insert(pos, value);
    }

    void Remove(const QString& key) {
        const Position pos = find(key);
        if (pos.slot == 0)
            throw invalidArgument();
        Slot& slot = slotAt(pos.slot);
        if (pos.previous != 0)
            slotAt(pos.previous).next = slot.next;
        else
            mBuckets[pos.bucket] = slot.next;
        slot.key.clear();
        slot.value = Value{}; // release a shared object at once
        slot.next = mFreeHead;
        mFreeHead = pos.slot;
        --mCount;
    }

    void RemoveAll() { SetSize(static_cast<qint32>(mBuckets.size()), mListSize, mChunkSize); }

    qint32 Count() const { return mCount; }

    QStringList Keys() const {
        QStringList keys;
        keys.reserve(mCount);
        walk([&keys](const Slot& slot) { keys.append(slot.key); });
        return keys;
    }

    QList<Value> Values() const {
        QList<Value> values;
        values.reserve(mCount);
        walk([&values](const Slot& slot) { values.append(slot.value); });
        return values;
    }

    // Slots in the pool, used or free.
    qint32 Capacity() const { return mPoolSize; }

    // The key as one byte per character (Latin-1; a character beyond U+00FF, which a
    // Windows-1252 key could not hold either, counts as '?'), zero-padded to whole
    // little-endian 32-bit words that are XORed together.
    static quint32 HashCode(const QString& key) {
        quint32 hash = 0;
        for (qsizetype i = 0; i < key.size(); ++i) {
            const char16_t unit = key.at(i).unicode();
            const quint32 byte = unit <= 0xFF ? unit : static_cast<quint32>('?');
            hash ^= byte << (8 * (i % 4));
        }
        return hash;
    }

private:
    struct Slot {
        QString key;
        Value value{};
        qint32 next = 0;
    };

    // Where a key is or would be linked: its bucket, its slot (0 = absent), and the slot before
    // it in the chain, or the chain's last slot when absent (0 = none).
    struct Position {
        QString key;
        std::size_t bucket = 0;
        qint32 slot = 0;
        qint32 previous = 0;
    };

    static CodedError invalidArgument() {
        return CodedError(5, QStringLiteral("Invalid procedure call or argument"));
    }

    Position find(const QString& key) const {
        if (key.isEmpty())
            throw CodedError(1001, QStringLiteral("Invalid key"));
        Position pos;
        pos.key = mIgnoreCase ? key.toUpper() : key;
        pos.bucket = HashCode(pos.key) % static_cast<quint32>(mBuckets.size());
        for (qint32 slot = mBuckets[pos.bucket]; slot != 0; slot = slotAt(slot).next) {
            if (slotAt(slot).key == pos.key) {
                pos.slot = slot;
                return pos;
            }
            pos.previous = slot;
        }
        return pos;
    }

    void insert(const Position& pos, const Value& value) {
        const qint32 slotNumber = takeFreeSlot();
        Slot& slot = slotAt(slotNumber);
        slot.next = 0;
        slot.key = pos.key;
        slot.value = value;
        ++mCount;
        if (pos.previous != 0)
            slotAt(pos.previous).next = slotNumber;
        else
            mBuckets[pos.bucket] = slotNumber;
    }

    // The pool's free slots are the freed ones (most recently freed first), then the slots never
    // used, in ascending order; when none is left the pool grows by a chunk. Slots never used
    // take no memory until they are handed out, so a table sized for thousands costs little.
    qint32 takeFreeSlot() {
        if (mFreeHead != 0) {
            const qint32 slotNumber = mFreeHead;
            mFreeHead = slotAt(slotNumber).next;
            return slotNumber;
        }
        const auto used = static_cast<qint32>(mSlots.size()) - 1;
        if (used == mPoolSize)
            mPoolSize += mChunkSize;
        mSlots.emplace_back();
        return used + 1;
    }

    template <typename Visit> void walk(Visit visit) const {
        for (const qint32 head : mBuckets)
            for (qint32 slot = head; slot != 0; slot = slotAt(slot).next)
                visit(slotAt(slot));
    }

    Slot& slotAt(qint32 number) { return mSlots[static_cast<std::size_t>(number)]; }
    const Slot& slotAt(qint32 number) const { return mSlots[static_cast<std::size_t>(number)]; }

    std::vector<qint32> mBuckets;
    std::vector<Slot> mSlots;
    qint32 mFreeHead = 0;
    qint32 mPoolSize = 0;
    qint32 mListSize = 2048;
    qint32 mChunkSize = 1024;
    qint32 mCount = 0;
    bool mIgnoreCase = false;
};
