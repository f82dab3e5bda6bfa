/*
 * Holds the sheet's discs, selection and editions, and runs the two jobs that fill them: refresh()
 * lists the discs and runLookup() fetches the editions. Both are coroutines that can be overtaken
 * or outlive the object, so each checks after its wait whether its result is still wanted, one by
 * a generation number and the other by its own stop source. Editions belong to the selected disc,
 * so another disc clears them. selectDisc() and clearLookup() emit nothing themselves, which lets
 * a caller combine several changes into one changed signal.
 */
#include "interface/cd/DiscChooserState.h"

#include "cd/EditionCache.h"
#include "cd/MusicBrainzUserAgent.h"
#include "platform/discs/MountedVolumes.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/PostedStart.h"
#include "platform/work/WorkQueue.h"

#include <QStringList>

#include <exception>

namespace tonwick {

DiscChooserServices DiscChooserServices::standard() {
    return {MountTable(),
            MountTable(),
            EditionLookupService::standard(),
            EditionCache::defaultDirectory(),
            musicBrainzUserAgent(),
            DiscMounter::systemMounter()};
}

DiscChooserState::DiscChooserState(Analyze analyze, DiscChooserServices services, QObject* parent)
    : QObject(parent)
    , analyze_(std::move(analyze))
    , services_(std::move(services)) {
    // The mounter is optional: without one, mountFailure() is empty and retryMounts() does
    // nothing.
    if (services_.mounter)
        connect(services_.mounter, &DiscMounter::mountFailureChanged, this, &DiscChooserState::changed);
    try {
        volumes_ = std::make_unique<MountedVolumes>(services_.watchedTable);
    } catch (const std::exception&) {
        // Without notifications the list still follows the Refresh button.
        return;
    }
    // Several mounts in a row may start overlapping refreshes; refresh() lets only the newest one
    // publish its list.
    connect(volumes_.get(), &MountedVolumes::volumeMounted, this, &DiscChooserState::startRefresh);
    connect(volumes_.get(), &MountedVolumes::volumeUnmounted, this, &DiscChooserState::startRefresh);
}

DiscChooserState::~DiscChooserState() {
    // Only asks the jobs to stop and does not wait for them. A coroutine that resumes later finds
    // its QPointer null and leaves without touching the object.
    refreshes_.request_stop();
    if (lookup_)
        lookup_->request_stop();
}

void DiscChooserState::setSelectedDisc(std::optional<QUrl> volume) {
    if (selectDisc(std::move(volume)))
        emit changed();
}

// Returns whether the selection changed and leaves the signal to the caller. A lookup for the
// previous disc is stopped and its editions are dropped here.
bool DiscChooserState::selectDisc(std::optional<QUrl> volume) {
    if (selectedDisc_ == volume)
        return false;
    selectedDisc_ = std::move(volume);
    clearLookup();
    return true;
}

// The index is stored unchecked; chosenEdition() treats one outside the list as no edition.
void DiscChooserState::setSelectedEdition(std::optional<qsizetype> index) {
    if (selectedEdition_ == index)
        return;
    selectedEdition_ = index;
    emit changed();
}

// Searches the current list on each call, so a selected volume that has been unmounted gives no
// source once the list is renewed.
std::optional<InspectorDiscSource> DiscChooserState::selectedSource() const {
    if (!selectedDisc_)
        return std::nullopt;
    for (const InspectorDiscSource& disc : discs_) {
        if (disc.volume == *selectedDisc_)
            return disc;
    }
    return std::nullopt;
}

std::optional<AudioCDMetadata> DiscChooserState::chosenEdition() const {
    if (!selectedEdition_ || *selectedEdition_ < 0 ||
        *selectedEdition_ >= static_cast<qsizetype>(editions_.size()))
        return std::nullopt;
    return editions_[static_cast<std::size_t>(*selectedEdition_)];
}

bool DiscChooserState::canLookUp() const {
    const std::optional<InspectorDiscSource> source = selectedSource();
    return !lookupRunning() && source && source->musicBrainzID;
}

bool DiscChooserState::canAnalyze() const {
    return selectedSource() && !refreshing_ && !lookupRunning();
}

QCoro::Task<> DiscChooserState::refresh() {
    const QPointer<DiscChooserState> self(this);
    // If a second refresh starts while the first waits, the counter goes from 1 to 2. The first
    // then finds 2 instead of its own 1 and leaves, and refreshing_ stays true until the second is
    // done.
    const qint64 generation = ++refreshGeneration_;
    refreshing_ = true;
    emit changed();

    QList<InspectorDiscSource> listed;
    try {
        // The table is captured by copy, so the work on the queue reads no member of this object.
        auto work = [table = services_.mountTable](const BlockingAudioWork::Cancellation&) {
            return availableDiscs(table);
        };
        listed = co_await BlockingAudioWork::run(discQueue(), refreshes_.get_token(), std::move(work));
    } catch (const std::exception&) {
        // Only the cancellation of the wait can fail here; it counts as no disc.
    }
    // self is tested first, because reading the generation of a destroyed object would be
    // undefined.
    if (!self || refreshGeneration_ != generation)
        co_return;

    // Has to be read before discs_ is replaced, since selectedSource() searches that list.
    const std::optional<InspectorDiscSource> previous = selectedSource();
    discs_ = std::move(listed);
    // The selected volume is kept while it is still mounted; otherwise the first disc is taken, or
    // none when the list is empty.
    std::optional<QUrl> selection;
    for (const InspectorDiscSource& disc : discs_) {
        if (selectedDisc_ && disc.volume == *selectedDisc_)
            selection = disc.volume;
    }
    if (!selection && !discs_.isEmpty())
        selection = discs_.front().volume;
    // Every disc without CD-Text mounts at the same address: there, another table of contents is another
    // disc.
    if (!selectDisc(std::move(selection)) && previous) {
        // The address is unchanged, so selectDisc() kept the lookup; a different digest shows that
        // the editions belong to the disc that was there before.
        const std::optional<InspectorDiscSource> current = selectedSource();
        if (current && current->digest != previous->digest)
            clearLookup();
    }
    refreshing_ = false;
    emit changed();
}

void DiscChooserState::startRefresh() {
    startPosted(this, [this] { return refresh(); });
}

void DiscChooserState::lookUpDetails(InspectorDiscSource source) {
    clearLookup();
    // Shared with the coroutine, which can still see the stop request after clearLookup() has
    // dropped this object's pointer.
    auto lookup = std::make_shared<std::stop_source>();
    lookup_ = lookup;
    emit changed();
    startPosted(this, [self = QPointer(this), lookup, source = std::move(source), services = services_] {
        return runLookup(self, lookup, source, services);
    });
}

// Takes everything by value, so its frame keeps source, services and stop source alive even when
// the sheet goes away during the wait.
QCoro::Task<> DiscChooserState::runLookup(QPointer<DiscChooserState> self,
                                          std::shared_ptr<std::stop_source> lookup,
                                          InspectorDiscSource source, DiscChooserServices services) {
    std::vector<qint64> numbers;
    numbers.reserve(static_cast<std::size_t>(source.tracks.size()));
    for (const InspectorDiscSource::Track& track : source.tracks)
        numbers.push_back(track.number);

    // Named, not a temporary of the co_await expression, which this compiler may destroy twice.
    EditionLookupRequest request;
    request.discID = source.musicBrainzID;
    request.trackNumbers = std::move(numbers);
    request.cacheDirectory = services.cacheDirectory;
    request.userAgent = services.userAgent;
    // Separates two outcomes with different messages: no value means the lookup failed, an empty
    // vector means it succeeded without a match.
    std::optional<std::vector<AudioCDMetadata>> found;
    try {
        found = co_await lookUpEditions(std::move(request), lookup->get_token(), services.lookupService);
    } catch (const std::exception&) {
        // Reported below unless the lookup was cancelled.
    }
    // An overtaken lookup, or one of a sheet that has gone, shows nothing.
    if (!self || lookup->stop_requested())
        co_return;
    if (found) {
        self->editions_ = std::move(*found);
        // A single edition is chosen at once; with several, none is chosen and the disc's own
        // titles stay until the user picks one.
        self->selectedEdition_ =
            self->editions_.size() == 1 ? std::optional<qsizetype>(0) : std::optional<qsizetype>();
        self->status_ = self->editions_.empty()
                            ? QStringLiteral("MusicBrainz didn’t find a matching edition.")
                            : QStringLiteral("Track details from MusicBrainz.");
    } else {
        self->status_ = QStringLiteral("CD details couldn’t be retrieved. You can still analyze this disc.");
    }
    // Dropped before the signal, so that listeners already see the lookup as finished.
    self->lookup_.reset();
    emit self->changed();
}

// The stop request must precede the reset: without it the old coroutine would pass its check and
// publish its editions for the wrong disc. The result tells whether there was anything to clear.
bool DiscChooserState::clearLookup() {
    const bool hadState = lookup_ || !editions_.empty() || selectedEdition_ || !status_.isEmpty();
    if (lookup_)
        lookup_->request_stop();
    lookup_.reset();
    editions_.clear();
    selectedEdition_.reset();
    status_.clear();
    return hadState;
}

void DiscChooserState::resetLookup() {
    if (clearLookup())
        emit changed();
}

// Unlike clearLookup(), this keeps the editions and the status and gives no signal.
void DiscChooserState::cancelLookup() {
    if (lookup_)
        lookup_->request_stop();
}

void DiscChooserState::analyzeSelection() {
    if (const std::optional<InspectorDiscSource> source = selectedSource())
        analyze_(*source, chosenEdition());
}

QString DiscChooserState::mountFailure() const {
    return services_.mounter ? services_.mounter->mountFailure() : QString();
}

void DiscChooserState::retryMounts() {
    if (services_.mounter)
        services_.mounter->retryMounts();
}

// Matches by track number, not by place in the list, so a gap in the numbering does no harm. A
// track that the edition lacks keeps the disc's title.
QString DiscChooserState::trackTitle(const InspectorDiscSource::Track& track) const {
    if (const std::optional<AudioCDMetadata> edition = chosenEdition()) {
        for (const AudioCDMetadata::Track& candidate : edition->tracks) {
            if (candidate.position == track.number)
                return candidate.title;
        }
    }
    return track.title;
}

// Missing and empty parts leave no stray separator: title "A", no artist and date "1999" give "A ·
// 1999". Of several catalogue numbers only the first is shown.
QString DiscChooserState::editionLabel(const AudioCDMetadata& edition) {
    QStringList parts;
    const auto add = [&parts](const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            parts.append(*value);
    };
    add(edition.title);
    add(edition.artist);
    add(edition.editionDate);
    add(edition.country);
    if (!edition.catalogNumbers.isEmpty())
        add(edition.catalogNumbers.front());
    return parts.join(QStringLiteral(" · "));
}

} // namespace tonwick
