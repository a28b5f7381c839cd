// Synchronising with the phone over WiFi as a person does it: Synchronize from
// the menu with the WiFi method, the phone stand-in on loopback holding the
// phone's copy, the conflict window resolved or cancelled, Save As New Sync
// File with its size warning; and the phone dying, stalling or answering
// garbage at each step. After each: the datafile on disk, the phone's copy,
// the Sync ID, what is left in the Datafiles folder, and a second run against
// a healthy phone.

#include "wifi_sync_test_support.h"

#include "WriteQueue.h"

using namespace wifitest;

// The tests share one pattern: write the local datafile, start the phone with its copy, open the
// window, queue answers for the alerts and sheets to come, synchronise, then compare. In the short
// notation, each letter is a record, the text after = its name, * marks a change not yet handed
// over, and a leading minus a deletion not yet handed over.
class TestWiFiSync : public WiFiSyncFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpCase(); }
    // QtTest calls init and cleanup around every row, not just every slot, and runs cleanup after
    // a failed row as well. Each row thus gets its own setUp and tearDown.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- synchronising

    void bothCopiesMergedThenOnThePhone_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("result");
        // A was changed only here and B only on the phone, so there is no conflict: each change
        // wins over the old value on the other side, and the marks are gone once both copies
        // agree.
        QTest::newRow("edits on both sides") << "A=Anne* B=Bob C=Cy" << "A=Ann B=Robert* C=Cy"
                                             << "A=Anne B=Robert C=Cy";
        // E is deleted here and D on the phone. Each deletion reaches the other copy, so neither
        // record is in the result, and the edits of B and C come through beside them.
        QTest::newRow("deletions on both sides") << "A B=Bob* C=Cy D -E" << "A B=Bob C=Cy* D E -D"
                                                 << "A B=Bob C=Cy";
        // The phone deletes both C and D. C was changed here since, so the change outweighs the
        // deletion and the record stays. D was not, so it goes.
        QTest::newRow("the phone deletes a record changed here") << "A B C=Cy* D" << "A B C D -C -D"
                                                                 << "A B C=Cy";
    }
    void bothCopiesMergedThenOnThePhone()
    {
        QFETCH(QString, local);
        QFETCH(QString, phone);
        QFETCH(QString, result);
        TestDriver driver;
        // The datafile has to be on disk before its window is opened, and the phone has to be up
        // before the menu command looks for it.
        writeLocal(local);
        QVERIFY(startPhone(phone));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        synchronize(driver, wc);

        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(describeFile(m_local), result);
        QCOMPARE(phoneCopyText(), result);
        // The merged copy on the phone must keep the Sync ID of the pair, or the next run would be
        // refused as in aCopyOfAnotherPairIsRefused.
        QCOMPARE(phoneSyncID(), kSyncID);
        // The phone was asked for its copy under the datafile's file name, then given the result.
        QCOMPARE(methodsOf(*m_peer), (QStringList{QStringLiteral("GET"), QStringLiteral("POST")}));
        QCOMPARE(m_peer->requests().first().value(QStringLiteral("target")).toString(), QStringLiteral("/") + kName);
        // The downloaded copy is gone, and the datafile was opened again, once.
        QCOMPARE(datafilesFolder(), QStringList());
        // Synchronising closes the datafile and opens it again, so the controller obtained before
        // may be gone. The window is looked up afresh and wc is not used any more.
        EditorWindowController *reopened = windowNow(m_local);
        QVERIFY(reopened);
        QCOMPARE(describe(reopened), result);
        QCOMPARE(reopened->settings()->syncID(), kSyncID);
        // Whole lines are compared, so the two leading spaces belong to the text. The count also
        // fails if the datafile was swapped twice.
        QCOMPARE(driver.traceLines().count(QStringLiteral("  toggleOriginalDatafile succeeded")), 1);
        QVERIFY(driver.traceLines().contains(QStringLiteral("  POST succeeded")));
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aMobileDatafileGoesToTheMobileApp()
    {
        TestDriver driver;
        Side mobile;
        mobile.mobile = true;
        writeLocal(QStringLiteral("A=Anne* B=Bob"), mobile);
        // The phone's copy is first written as a file of its own in the test's folder, because
        // startPhoneWith takes finished bytes and not the short notation.
        const QString scratch = writeSide(m_dir.filePath(QStringLiteral("phone-mobile.nv3")), QStringLiteral("A B=Robert*"),
                                          mobile);
        // The last argument starts the phone as the app for mobile datafiles.
        // theWrongPhoneAppIsRefused uses the same switch for the opposite case.
        QVERIFY(startPhoneWith(testsupport::fileContents(scratch), {}, true));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc->isMobile());
        synchronize(driver, wc);
        QCOMPARE(driver.alertMessages(), QStringList());
        // A mobile datafile is asked for with the ending .nvm, so the phone's app finds it under
        // the name it uses.
        QCOMPARE(m_peer->requests().first().value(QStringLiteral("target")).toString(),
                 QStringLiteral("/Addresses.nvm"));
        // The merge reaches the mobile datafile's own file as well as the phone.
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne B=Robert"));
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Anne B=Robert"));
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void twoPhonesAskWhichOne()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        QVERIFY(startPhone(QStringLiteral("A B=Bob*")));
        m_servers = QStringLiteral("Other Phone=127.0.0.1:1;") + m_servers;
        EditorWindowController *wc = openWindow(driver, m_local);
        QStringList offered;
        // Queued before synchronising, because the sheet comes up while that call runs. The list
        // the lambda fills is captured by reference and has to outlive it.
        driver.answerSheet([&offered](QWidget *dialog) {
            auto *popup = dialog->findChild<QComboBox *>(QStringLiteral("serviceNamesPopup"));
            // A failing QVERIFY returns from the lambda only. It marks the test as failed, but the
            // sheet is then not answered here.
            QVERIFY(popup);
            for (int i = 0; i < popup->count(); ++i)
                offered.append(popup->itemText(i));
            // Index 1 is Test Phone. The checks below show that this choice was both used and
            // remembered under DefaultiPhoneName.
            popup->setCurrentIndex(1);
            Sheets::endSheet(dialog, 1);
        });
        synchronize(driver, wc);
        QCOMPARE(offered, (QStringList{QStringLiteral("Other Phone"), QStringLiteral("Test Phone")}));
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DefaultiPhoneName")),
                 QStringLiteral("Test Phone"));
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne B=Bob"));
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Anne B=Bob"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The phone named in the environment as the README has it, on a port of its own.
    void aPhoneNamedOnAnyPortIsUsed()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        QVERIFY(startPhone(QStringLiteral("A B=Bob*")));
        // The port setting and the discovery that stand in during the other tests are taken away
        // here, so the phone has to be found through the environment variable. This comes after
        // startPhone, as m_servers has to name the port the phone is on.
        phone::setPortsForTesting(QString(), QString());
        ServiceDiscovery::setFactoryForTesting({});
        qputenv(qPrintable(ServiceDiscovery::staticServersVariable()), m_servers.toUtf8());
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc);
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(driver.sheets().size(), 1);  // the progress sheet, no service sheet
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne B=Bob"));
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Anne B=Bob"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aConflictResolved_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("result");
        // The words of the first column are read by the test: "finish" accepts the record as it
        // is, and "type" followed by a name enters that name first.
        QTest::newRow("keeping this copy's version") << "finish" << "A=Anne B=Bob";
        QTest::newRow("taking the phone's version, typed in") << "type Annie" << "A=Annie B=Bob";
    }
    void aConflictResolved()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, result);
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B=Bob"));
        // A is changed on both sides to different names, which is what makes it a conflict. B is
        // the same in both copies and needs no decision.
        QVERIFY(startPhone(QStringLiteral("A=Annie* B=Bob")));
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        // With a conflict, this returns while the conflict window is still waiting for a person.
        // The run goes on only with the click on Done below.
        synchronize(driver, wc);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        QVERIFY(conflicts->window()->isVisible());
        // The phone's copy gets a window of its own, so that both versions of the record can be
        // seen side by side.
        EditorWindowController *remote = wc->remoteWindowController();
        QVERIFY(remote);
        QVERIFY(remote->window()->isVisible());
        // The [*] is Qt's placeholder for the mark of an unsaved document. windowTitle() gives it
        // back as it was set, not as the screen shows it.
        QCOMPARE(remote->window()->windowTitle(), QStringLiteral("Addresses-REMOTE[*]"));
        QCOMPARE(shownName(remote), QStringLiteral("Annie"));
        QCOMPARE(shownName(wc), QStringLiteral("Anne"));
        QVERIFY(noProgressSheetUp(m_local));
        // Nothing may be uploaded before the conflict is settled, so the phone's bytes are still
        // those from before.
        QCOMPARE(phoneCopy(), phoneBefore);

        // "type " has 5 characters, so "type Annie" leaves "Annie". It goes into the datafile's
        // own window, not the remote one, because that is the copy that is kept.
        if (resolution.startsWith(QLatin1String("type ")))
            typeIntoField(wc, 0, resolution.mid(5));
        else if (resolution != QLatin1String("finish"))
            QFAIL("unknown resolution");
        clickButton(conflicts->recordFinishedButton());
        // Done starts the upload, which brings up the progress sheet. The driver is told
        // beforehand to leave it alone, so that it stays up until the upload ends.
        driver.leaveSheetOpen();
        // A successful run replaces the window, so the controller may be deleted while settle() is
        // waiting. The QPointer then turns null and does not point at a deleted object.
        const QPointer<EditorWindowController> guard(wc);
        clickButton(conflicts->doneButton());
        QVERIFY(settle(driver, guard));
        // Windows closed during the run are removed through deferred deletes. These are run before
        // the checks, so that no old window is counted.
        driver.processDeferredDeletes();

        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(phoneCopyText(), result);
        QCOMPARE(describeFile(m_local), result);
        QCOMPARE(datafilesFolder(), QStringList());
        QVERIFY(windowNow(m_local));
        QCOMPARE(describe(windowNow(m_local)), result);
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void cancelInTheConflictWindowLeavesBothCopies()
    {
        TestDriver driver;
        // Besides the conflict over A, the phone has a newer B and this copy has deleted D, so the
        // check at the end can tell which parts of the merge stay behind after Cancel.
        writeLocal(QStringLiteral("A=Anne* B=Bob C -D"));
        QVERIFY(startPhone(QStringLiteral("A=Annie* B=Robert* C D")));
        // Taken as raw bytes, so that even a rewrite with the same records would show up below.
        const QByteArray localBefore = testsupport::fileContents(m_local);
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        clickButton(conflicts->cancelButton());
        QVERIFY(settle(driver, wc));
        driver.processDeferredDeletes();
        QCOMPARE(testsupport::fileContents(m_local), localBefore);
        QCOMPARE(phoneCopy(), phoneBefore);
        QCOMPARE(datafilesFolder(), QStringList());
        // Only the download took place: Cancel must not send anything.
        QCOMPARE(methodsOf(*m_peer), QStringList{QStringLiteral("GET")});
        // The merge stays in the window, unsaved, with the deletion still to go.
        QCOMPARE(describe(wc), QStringLiteral("A=Anne* B=Robert C -D"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void anUploadFailureAtDoneKeepsTheResolution()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B=Bob"));
        // The fault is limited to POST, so the download and the merge succeed and the phone fails
        // only once the conflict has been resolved.
        QVERIFY(startPhone(QStringLiteral("A=Annie* B=Robert*"),
                           {QStringLiteral("--die-after-bytes"), QStringLiteral("100"), QStringLiteral("--fault-methods"),
                            QStringLiteral("POST")}));
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        // A third name, neither the Anne of this copy nor the Annie of the phone, so the checks
        // can tell the typed resolution from both versions.
        typeIntoField(wc, 0, QStringLiteral("Anna"));
        clickButton(conflicts->recordFinishedButton());
        driver.leaveSheetOpen();
        // The answer is queued before the click on Done, because the alert comes up during the
        // upload that the click starts.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Connection Failed"));
        clickButton(conflicts->doneButton());
        QVERIFY(settle(driver, wc));
        driver.processDeferredDeletes();

        QCOMPARE(driver.alertMessages(), QStringList{QStringLiteral("Connection Failed")});
        QCOMPARE(phoneCopy(), phoneBefore);
        // Still paired; the resolution saved and still flagged, so the phone's A cannot replace it unseen.
        QCOMPARE(wc->settings()->syncID(), kSyncID);
        // B was taken over from the phone and needs no mark. A keeps its mark, which makes the
        // next run see two changed versions again.
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anna* B=Robert"));
        QCOMPARE(datafilesFolder(), QStringList());
        QVERIFY(noProgressSheetUp(m_local));

        // Again with a healthy phone: A is a conflict again, resolved the same way.
        QVERIFY(restartHealthy());
        synchronize(driver, wc);
        // The second run opens a new conflict window, so the controller is looked up again and the
        // one from the first run is not reused.
        conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        QCOMPARE(shownName(wc), QStringLiteral("Anna"));
        clickButton(conflicts->recordFinishedButton());
        driver.leaveSheetOpen();
        clickButton(conflicts->doneButton());
        QVERIFY(settle(driver, wc));
        driver.processDeferredDeletes();
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Anna B=Robert"));
        // The marks go only now, after the phone has accepted the upload.
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anna B=Robert"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // ---- the phone failing at each step

    void thePhoneFails_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("merged");  // the merge is saved here, its flags kept for the next time
        QTest::addColumn<bool>("phoneKept");  // the phone still has its copy as it was
        const QString get = QStringLiteral("GET");
        const QString post = QStringLiteral("POST");
        // Ties a fault to one kind of request. The other kind is served normally, so each row
        // fails at exactly the step it names.
        auto with = [](const QStringList &options, const QString &method) {
            return options + QStringList{QStringLiteral("--fault-methods"), method};
        };
        QTest::newRow("dies during the download")
            << with({"--die-after-bytes", "300"}, get) << "Download Failed" << false << true;
        QTest::newRow("silent on the download") << with({"--delay-ms", "100000"}, get) << "Download Failed" << false << true;
        QTest::newRow("drips the download") << with({"--drip", "50"}, get) << "Download Failed" << false << true;
        QTest::newRow("garbage for the download") << with({"--garbage"}, get) << "Download Failed" << false << true;
        QTest::newRow("a web page for the download") << with({"--html", "plain"}, get) << "Download Failed" << false << true;
        // This page passes the first check of the download and is turned down only when it is read
        // as a datafile. That is why the alert differs from that of the plain page above.
        QTest::newRow("a web page that looks like a datafile")
            << with({"--html", "marker"}, get) << "Cannot synchronize" << false << true;
        QTest::newRow("a huge download") << with({"--huge", "30000000"}, get) << "Download Failed" << false << true;
        // From here on the merge has already been made when the fault strikes. It is saved here
        // and must not be lost with the failed upload.
        QTest::newRow("dies during the upload")
            << with({"--die-after-bytes", "200"}, post) << "Connection Failed" << true << true;
        QTest::newRow("silent on the upload") << with({"--delay-ms", "100000"}, post) << "Connection Failed" << true << true;
        // The phone stores the file before it answers 500, so its copy is the new one although
        // this side has to treat the upload as failed.
        QTest::newRow("refuses the upload") << with({"--status", "500"}, post) << "Connection Failed" << true << false;
    }
    void thePhoneFails()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, alert);
        QFETCH(bool, merged);
        QFETCH(bool, phoneKept);
        // Covers each kind of difference at once. A is changed here, B and D on the phone; G
        // exists only here and F only there; E is deleted here; C is untouched. No record is
        // changed on both sides, so no conflict window opens.
        const QString local = QStringLiteral("A=Anne* B=Bob C D G=Gus* -E");
        const QString phone = QStringLiteral("A=Ann B=Robert* C D=Dee* E F=Fay*");
        // The phone's new record F comes after the records of this copy, G included, and the
        // deleted E is gone.
        const QString result = QStringLiteral("A=Anne B=Robert C D=Dee G=Gus F=Fay");
        TestDriver driver;
        writeLocal(local);
        QVERIFY(startPhone(phone, options));
        const QByteArray localBefore = testsupport::fileContents(m_local);
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        // Which alert appears depends on the step that failed: the download, reading the copy or
        // the upload.
        driver.answerAlertButton(QStringLiteral("OK"), alert);
        synchronize(driver, wc);

        QCOMPARE(driver.alertMessages(), QStringList{alert});
        // A phone that stored the upload and then answered an error has a complete copy.
        if (phoneKept)
            QCOMPARE(phoneCopy(), phoneBefore);
        else
            QCOMPARE(phoneCopyText(), result);
        // A failed run must not break the pair, or the second run below could not go ahead.
        QCOMPARE(wc->settings()->syncID(), kSyncID);
        QCOMPARE(datafilesFolder(), QStringList());
        QVERIFY(noProgressSheetUp(m_local));
        // After a failed upload, the marks of this side's own changes stay (A, G and the deletion
        // of E), so the next run hands them over again. B, D and F came from the phone and carry
        // none. After a failed download, the file is not touched at all.
        if (merged)
            QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne* B=Robert C D=Dee G=Gus* F=Fay -E"));
        else
            QCOMPARE(testsupport::fileContents(m_local), localBefore);
        // Either nothing was merged or the merge has been saved, so the window has nothing unsaved
        // in both cases.
        QCOMPARE(wc->document()->isDocumentEdited(), false);

        // Again with a healthy phone: the same result as a run without a fault.
        QVERIFY(restartHealthy());
        synchronize(driver, wc);
        // The driver keeps the alerts of the whole test, so the same single entry as before means
        // that the second run raised none.
        QCOMPARE(driver.alertMessages(), QStringList{alert});
        QCOMPARE(describeFile(m_local), result);
        QCOMPARE(phoneCopyText(), result);
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aRecordHoldingTheUploadsSeparatorIsNotSent()
    {
        TestDriver driver;
        // SEPARATOR is a placeholder. The text it stands for is put into the file's bytes
        // afterwards, since it needs a line break.
        writeLocal(QStringLiteral("A B=Bo|SEPARATOR*"));
        // The record's text holds a line break and the form's boundary line.
        QByteArray bytes = testsupport::fileContents(m_local);
        // The two character references stand for a carriage return and a line feed. Once read, the
        // record holds the closing boundary on a line of its own, and in an upload the form would
        // seem to end in the middle of the datafile.
        bytes.replace("SEPARATOR", "end&#13;&#10;--0xKhTmLbOuNdArY--");
        QVERIFY(testsupport::writeFileContents(m_local, bytes));
        QVERIFY(startPhone(QStringLiteral("A=Ann* B")));
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("The synchronization was not completed."));
        synchronize(driver, wc);
        QCOMPARE(driver.alertMessages(), QStringList{QStringLiteral("The synchronization was not completed.")});
        // The alert has to say plainly that the phone was not changed. The single GET and the
        // unchanged bytes below confirm it.
        QVERIFY(driver.alerts().first().informative.contains(QStringLiteral("Nothing was sent.")));
        QCOMPARE(methodsOf(*m_peer), QStringList{QStringLiteral("GET")});
        QCOMPARE(phoneCopy(), phoneBefore);
        QCOMPARE(wc->settings()->syncID(), kSyncID);
        QCOMPARE(datafilesFolder(), QStringList());
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aCopyThatDoesNotReadBackIsWrittenAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("a byte changed") << "change";
    }
    void aCopyThatDoesNotReadBackIsWrittenAgain()
    {
        QFETCH(QString, fault);
        // Without this check, a misspelled row would be run as "change", since the hook below
        // tells only "cut" from everything else.
        if (fault != QLatin1String("cut") && fault != QLatin1String("change"))
            QFAIL("unknown fault");
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        QVERIFY(startPhone(QStringLiteral("A B=Bob*")));
        // What the disk gives back of the copy beside the datafile is not what was written.
        SyncWriter::onCheckedCopyWritten([fault](const QString &path) {
            QFile file(path);
            if (fault == QLatin1String("cut")) {
                // One byte less is enough: the copy must be compared in full, not just opened.
                file.resize(file.size() - 1);
            } else if (file.open(QIODevice::ReadWrite) && file.seek(file.size() / 2)) {
                // peek() reads the byte without moving on, so the write replaces that same byte in
                // the middle of the file and the size stays the same. Only a comparison of the
                // contents can notice it.
                const QByteArray byte = file.peek(1);
                // Flipping the lowest bit always gives a different byte: an A (0x41) becomes @
                // (0x40).
                file.write(QByteArray(1, char(byte.isEmpty() ? 'x' : byte.at(0) ^ 1)));
            }
        });
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc);
        // The hook is set for the whole process, not for one window, so it is taken out again as
        // soon as the run is over.
        SyncWriter::onCheckedCopyWritten({});
        // The phone got the text itself, and the datafile was written from what it holds.
        QCOMPARE(driver.alertMessages(), QStringList());
        // One POST only: the spoiled copy does not cause a second upload.
        QCOMPARE(methodsOf(*m_peer), (QStringList{QStringLiteral("GET"), QStringLiteral("POST")}));
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Anne B=Bob"));
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne B=Bob"));
        // Compared byte for byte, not just record by record: both copies must come from the same
        // text.
        QCOMPARE(testsupport::fileContents(m_local), phoneCopy());
        // Hidden and system files are listed as well, so that a working copy left beside the
        // datafile shows up whatever its name.
        QCOMPARE(QFileInfo(m_local).dir().entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(m_local).fileName()});
        QCOMPARE(datafilesFolder(), QStringList());
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void closingTheDatafileDuringTheUploadLeavesNothingBehind()
    {
        TestDriver driver;
        QVERIFY(synchronizeUntilTheUploadIsUnderWay(driver));
        // Closes the window in the middle of the upload, which leaves the exchange and the writing
        // to finish without it.
        closeAllDocuments(driver);
        // Until the upload has ended, whichever way, and nothing is written any more.
        QVERIFY(QTest::qWaitFor([] { return HttpExchange::runningCount() == 0 && !WriteQueue::anyBusy(); }, 20000));
        // After the upload has ended there may still be events and deferred deletes waiting. They
        // are worked off first, so that the checks see the final state.
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(windowOf(m_local), nullptr);
        QCOMPARE(datafilesFolder(), QStringList());
        // The mark on A is still there, so the change will be handed over by the next run, whether
        // or not the phone got this upload.
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne* B"));
        QCOMPARE(driver.alertMessages(), QStringList());
    }

    void fileNotFoundOpensTheDatafileAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("with 200") << 200;
        QTest::newRow("with 404") << 404;
    }
    void fileNotFoundOpensTheDatafileAgain()
    {
        QFETCH(int, status);
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        // The phone starts without a copy of its own, so the download is answered with the text
        // for a missing file, under the status of the row.
        QVERIFY(startPhoneWith(QByteArray(), {QStringLiteral("--not-found-status"), QString::number(status)}));
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc);
        QCOMPARE(driver.alertMessages(), QStringList());
        // A missing copy is not taken as a reason to send one: there is no POST, and the local
        // file keeps its mark.
        QCOMPARE(methodsOf(*m_peer), QStringList{QStringLiteral("GET")});
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne* B"));
        QCOMPARE(datafilesFolder(), QStringList());
        // The datafile has been opened again, so its window is looked up by file and not through
        // wc.
        QVERIFY(windowNow(m_local));
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aCopyOfAnotherPairIsRefused()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        // The same kind of datafile with another Sync ID. The phone's copy also holds an edit and
        // a deletion, so a merge that went ahead in spite of the ID would show in the checks.
        Side foreign;
        foreign.syncID = QStringLiteral("0B0B0B0B-0000-4000-8000-000000000002");
        QVERIFY(startPhone(QStringLiteral("A=Ann B=Robert* -A"), {}, foreign));
        const QByteArray localBefore = testsupport::fileContents(m_local);
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Cannot synchronize"));
        synchronize(driver, wc);
        QCOMPARE(driver.alerts().size(), 1);
        QVERIFY(driver.alerts().first().informative.contains(QStringLiteral("different Sync IDs")));
        // The window's contents are checked as well as the file, since a merge could have happened
        // in memory without having been saved.
        QCOMPARE(describe(wc), QStringLiteral("A=Anne* B"));
        QCOMPARE(testsupport::fileContents(m_local), localBefore);
        QCOMPARE(phoneCopy(), phoneBefore);
        QCOMPARE(methodsOf(*m_peer), QStringList{QStringLiteral("GET")});
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void anotherFieldStructurePutsThePhonesCopyBack()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        // The phone's copy has the right Sync ID but other fields, so it passes the check for the
        // pair and is refused only by the comparison of the structure.
        Side other;
        other.fieldOrder = {QStringLiteral("1"), QStringLiteral("3")};
        QVERIFY(startPhone(QStringLiteral("A=Ann B=Robert*"), {}, other));
        const QByteArray phoneBefore = phoneCopy();
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Cannot synchronize"));
        synchronize(driver, wc);
        // The copy goes back to the phone after the alert, so the second request may not be there
        // yet when synchronize() returns. Without the wait, the list of methods could be read too
        // early.
        QVERIFY(QTest::qWaitFor([this] { return m_peer->requests().size() == 2; }, 5000));
        QCOMPARE(driver.alerts().first().informative,
                 QStringLiteral("The field structure of the selected datafile does not match."));
        // The phone got its own copy back, unchanged.
        QCOMPARE(methodsOf(*m_peer), (QStringList{QStringLiteral("GET"), QStringLiteral("POST")}));
        QCOMPARE(phoneCopy(), phoneBefore);
        QCOMPARE(describe(wc), QStringLiteral("A=Anne* B"));
        // The pair stays as it was, since neither copy has changed.
        QCOMPARE(wc->settings()->syncID(), kSyncID);
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void theWrongPhoneAppIsRefused()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        QVERIFY(startPhoneWith(QByteArray(), {}, true));  // the app for mobile datafiles
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Incorrect Datafile Type"));
        synchronize(driver, wc);
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().informative,
                 QStringLiteral("An nv3 datafile cannot be synced to Norvane Mobile.\nIt requires Norvane Mobile PLUS."));
        // The refusal comes before the first request, so the phone is not even asked for a copy.
        QCOMPARE(methodsOf(*m_peer), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void noPhoneAnswers()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        // No phone has been started in this test, so m_peer must not be used in the checks.
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("No Norvane Mobile Server Detected"));
        // The command returns before the search for a phone is over, so the test waits up to 5
        // seconds for the alert to appear.
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(QTest::qWaitFor([&driver] { return !driver.alerts().isEmpty(); }, 5000));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().first().informative,
                 QStringLiteral("Make sure the WiFi Server page is open in Norvane Mobile."));
        QCOMPARE(describe(wc), QStringLiteral("A=Anne* B"));
        QCOMPARE(driver.unexpected(), QStringList());
    }
    // ---- a new WiFi sync file

    void megabytesAreCutAfterTheFirstDecimal_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // 400 times 1048576 bytes, so a megabyte is counted in binary here.
        QTest::newRow("the limit") << qint64(419430400) << "400.0";
        // The exact value is about 450.96. Rounding would show 451.0, cutting shows 450.9.
        QTest::newRow("450.96 MB") << qint64(472868372) << "450.9";
        // A tenth of a megabyte is 104857.6 bytes. 104857 bytes fall just short of it and still
        // show as .0, while the 104858 of the next row reach .1.
        QTest::newRow("just under a tenth more") << qint64(419430400 + 104857) << "400.0";
        QTest::newRow("a tenth more") << qint64(419430400 + 104858) << "400.1";
    }
    void megabytesAreCutAfterTheFirstDecimal()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(EditorWindowSyncController::megabytesText(bytes), text);
    }

    void aNewSyncFileGoesToThePhone()
    {
        TestDriver driver;
        // The second member of Side is the Sync ID. Left empty, it makes a datafile that has never
        // been paired, as the check of hasSyncID() below confirms.
        writeLocal(QStringLiteral("A=Ann* B=Bob"), Side{{"1", "2"}, QString()});
        QVERIFY(startPhoneWith(QByteArray()));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(!wc->hasSyncID());
        // Set before the command, because the progress sheet comes up while it is carried out.
        driver.leaveSheetOpen();
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(settle(driver, wc));
        driver.processDeferredDeletes();
        QCOMPARE(driver.alertMessages(), QStringList());
        // A new sync file is sent without asking for the phone's copy first, as there is nothing
        // to merge with yet.
        QCOMPARE(methodsOf(*m_peer), QStringList{QStringLiteral("POST")});
        const QString syncID = syncIDOfFile(m_local);
        // 36 characters is the length of a UUID written with its dashes and without braces. The
        // value differs in each run, so only its length and its match with the phone's copy can be
        // checked.
        QCOMPARE(syncID.size(), 36);
        QCOMPARE(phoneSyncID(), syncID);
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Ann B=Bob"));
        // The mark on A is gone: both copies start the pair from the same state.
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Ann B=Bob"));
        QVERIFY(windowNow(m_local));
        QVERIFY(windowNow(m_local)->hasSyncID());
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aNewSyncFileThePhoneDidNotTakeLeavesTheDatafileUnpaired()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Ann* B=Bob"), Side{{"1", "2"}, QString()});
        QVERIFY(startPhoneWith(QByteArray(), {QStringLiteral("--die-after-bytes"), QStringLiteral("100")}));
        const QByteArray localBefore = testsupport::fileContents(m_local);
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.leaveSheetOpen();
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Connection Failed"));
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(settle(driver, wc));
        QCOMPARE(driver.alertMessages(), QStringList{QStringLiteral("Connection Failed")});
        // The datafile counts as paired only once the phone has taken the copy. Otherwise it would
        // carry the ID of a partner that does not exist.
        QVERIFY(!wc->hasSyncID());
        QCOMPARE(describe(wc), QStringLiteral("A=Ann* B=Bob"));
        QCOMPARE(testsupport::fileContents(m_local), localBefore);
        QVERIFY(!QFile::exists(m_peer->root() + QLatin1Char('/') + kName));
        QVERIFY(noProgressSheetUp(m_local));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aLargeDatafileWarnsFirst_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("answer");  // empty: no warning
        // The limit itself is still allowed; the warning starts one byte above it.
        QTest::newRow("exactly 400 MB: no warning") << qint64(419430400) << "";
        QTest::newRow("one byte more, Cancel") << qint64(419430401) << "Cancel";
        QTest::newRow("one byte more, Continue") << qint64(419430401) << "Continue";
    }
    void aLargeDatafileWarnsFirst()
    {
        QFETCH(qint64, size);
        QFETCH(QString, answer);
        TestDriver driver;
        writeLocal(QStringLiteral("A=Ann B"), Side{{"1", "2"}, QString()});
        QVERIFY(startPhoneWith(QByteArray()));
        // Opened while the file is still small. The size is changed only afterwards, so the
        // warning has to go by the size on disk and not by what is in the window.
        EditorWindowController *wc = openWindow(driver, m_local);
        // The file on disk grows (sparse); the datafile in the window stays small.
        QVERIFY(QFile::resize(m_local, size));
        if (!answer.isEmpty())
            driver.answerAlertButton(answer, QStringLiteral("This Norvane Mobile datafile is"));
        // On Cancel nothing is sent and no progress sheet comes up, so none is announced to the
        // driver.
        if (answer != QLatin1String("Cancel"))
            driver.leaveSheetOpen();
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(settle(driver, wc));
        driver.processDeferredDeletes();
        if (answer.isEmpty()) {
            QCOMPARE(driver.alerts().size(), 0);
        } else {
            QCOMPARE(driver.alerts().size(), 1);
            // One byte above the limit still reads as 400.0, since the figure is cut after the
            // first decimal and not rounded up.
            QCOMPARE(driver.alerts().first().message, QStringLiteral("This Norvane Mobile datafile is 400.0 MB."));
            QVERIFY(driver.alerts().first().informative.startsWith(
                QStringLiteral("Datafiles larger than 400 MB may be sluggish or unstable")));
            QCOMPARE(driver.alerts().first().buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
        }
        // True for Continue and also for the row without a warning, in which the upload goes ahead
        // unasked.
        const bool sent = answer != QLatin1String("Cancel");
        QCOMPARE(methodsOf(*m_peer), sent ? QStringList{QStringLiteral("POST")} : QStringList());
        // "(unreadable)" is what the helper gives when the phone has no copy to read. In the other
        // case the phone holds the small datafile of the window, not the enlarged file from the
        // disk.
        QCOMPARE(phoneCopyText(), sent ? QStringLiteral("A=Ann B") : QStringLiteral("(unreadable)"));
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestWiFiSync)
#include "test_wifi_sync.moc"
