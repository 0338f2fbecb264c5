<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Artwork</name>
    <message>
        <source>Dash camera recordings, maps and telemetry</source>
        <translation>Dashcam-Aufnahmen, Karten und Telemetrie</translation>
    </message>
</context>
<context>
    <name>CErrorBoxes</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>CXRK5App</name>
    <message>
        <source>Wendax Player cannot start.</source>
        <translation>Wendax Player kann nicht starten.</translation>
    </message>
</context>
<context>
    <name>CXRKFileDetect</name>
    <message>
        <source>%1 to %2</source>
        <translation>%1 nach %2</translation>
    </message>
</context>
<context>
    <name>CXRKFileSelView</name>
    <message>
        <source>Video files (*.*)</source>
        <translation>Videodateien (*.*)</translation>
    </message>
</context>
<context>
    <name>CXRKMoviePanelView</name>
    <message>
        <source>Click on left play list.</source>
        <translation>Bitte links in der Wiedergabeliste eine Aufnahme wählen.</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Wiedergabe (Leertaste)</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>Schneller</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>Langsamer</translation>
    </message>
    <message>
        <source>Next file (Page Down)</source>
        <translation>Nächste Datei (Bild ab)</translation>
    </message>
    <message>
        <source>Previous file (Page Up)</source>
        <translation>Vorherige Datei (Bild auf)</translation>
    </message>
    <message>
        <source>Take a snapshot (S)</source>
        <translation>Standbild aufnehmen (S)</translation>
    </message>
    <message>
        <source>Settings (Ctrl+,)</source>
        <translation>Einstellungen (Strg+,)</translation>
    </message>
    <message>
        <source>Full screen (F)</source>
        <translation>Vollbild (F)</translation>
    </message>
    <message>
        <source>Upload track</source>
        <translation>Strecke hochladen</translation>
    </message>
    <message>
        <source>Save a copy of the recording (Ctrl+S)</source>
        <translation>Kopie der Aufnahme speichern (Strg+S)</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Sound on/off (M)</source>
        <translation>Ton ein/aus (M)</translation>
    </message>
</context>
<context>
    <name>Cameras</name>
    <message>
        <source>front</source>
        <translation>vorne</translation>
    </message>
    <message>
        <source>rear</source>
        <translation>hinten</translation>
    </message>
    <message>
        <source>interior</source>
        <translation>innen</translation>
    </message>
</context>
<context>
    <name>ClipExport</name>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>one has no such stream</source>
        <translation>nur eine von beiden hat diesen Datenstrom</translation>
    </message>
    <message>
        <source>%1 against %2</source>
        <translation>%1 gegenüber %2</translation>
    </message>
    <message>
        <source>%1x%2 against %3x%4</source>
        <translation>%1x%2 gegenüber %3x%4</translation>
    </message>
    <message>
        <source>%1 Hz against %2 Hz</source>
        <translation>%1 Hz gegenüber %2 Hz</translation>
    </message>
    <message>
        <source>%1 against %2 sound channels</source>
        <translation>%1 gegenüber %2 Tonkanälen</translation>
    </message>
    <message>
        <source>%1 with other encoder settings</source>
        <translation>%1 mit anderen Kodiereinstellungen</translation>
    </message>
    <message>
        <source>%1 is not a recording that can be read</source>
        <translation>%1 ist keine Aufnahme, die gelesen werden kann</translation>
    </message>
    <message>
        <source>The GStreamer elements filesrc and %1 are missing</source>
        <translation>Die GStreamer-Elemente filesrc und %1 fehlen</translation>
    </message>
    <message>
        <source>%1 holds no video stream</source>
        <translation>%1 enthält keinen Videostrom</translation>
    </message>
    <message>
        <source>%1 does not say how long it is</source>
        <translation>Die Dauer von %1 ist nicht angegeben</translation>
    </message>
    <message>
        <source>Cannot seek in %1</source>
        <translation>In %1 kann nicht gesprungen werden</translation>
    </message>
    <message>
        <source>%1 holds no frame to start from</source>
        <translation>%1 enthält kein Bild, mit dem begonnen werden kann</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The video stream&apos;s format is not known</source>
        <translation>Das Format des Videostroms ist unbekannt</translation>
    </message>
    <message>
        <source>An MP4 file cannot carry the recording&apos;s %1 video as recorded; save the clip as a .mov file, or export it with the overlay</source>
        <translation>Eine MP4-Datei kann das %1-Video der Aufnahme nicht unverändert aufnehmen; speichern Sie den Clip als .mov-Datei oder exportieren Sie ihn mit Einblendung</translation>
    </message>
    <message>
        <source>An MP4 file cannot carry the recording&apos;s %1 sound as recorded; save the clip as a .mov file, or export it with the overlay</source>
        <translation>Eine MP4-Datei kann den %1-Ton der Aufnahme nicht unverändert aufnehmen; speichern Sie den Clip als .mov-Datei oder exportieren Sie ihn mit Einblendung</translation>
    </message>
    <message>
        <source>The video&apos;s format (%1) cannot be copied into an MP4 file; export it with the overlay</source>
        <translation>Das Format des Videos (%1) kann nicht in eine MP4-Datei kopiert werden; exportieren Sie es mit Einblendung</translation>
    </message>
    <message>
        <source>The GStreamer elements %1, filesink and appsrc are missing</source>
        <translation>Die GStreamer-Elemente %1, filesink und appsrc fehlen</translation>
    </message>
    <message>
        <source>The GStreamer elements for the overlay are missing (decodebin, overlaycomposition, x264enc)</source>
        <translation>Die GStreamer-Elemente für die Einblendung fehlen (decodebin, overlaycomposition, x264enc)</translation>
    </message>
    <message>
        <source>Cannot connect the video to the %1 muxer</source>
        <translation>Das Video kann nicht mit dem Multiplexer %1 verbunden werden</translation>
    </message>
    <message>
        <source>The GStreamer elements for the sound are missing (avenc_aac)</source>
        <translation>Die GStreamer-Elemente für den Ton fehlen (avenc_aac)</translation>
    </message>
    <message>
        <source>Cannot connect the sound to the %1 muxer</source>
        <translation>Der Ton kann nicht mit dem Multiplexer %1 verbunden werden</translation>
    </message>
    <message>
        <source>Cannot start writing %1</source>
        <translation>Das Schreiben von %1 kann nicht beginnen</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be joined into one clip: %3. A clip joins recordings of one format; export them one by one</source>
        <translation>%1 und %2 lassen sich nicht zu einem Clip verbinden: %3. Ein Clip verbindet nur Aufnahmen eines Formats; exportieren Sie sie einzeln</translation>
    </message>
    <message>
        <source>No recording to export</source>
        <translation>Keine Aufnahme zum Exportieren</translation>
    </message>
    <message>
        <source>The span&apos;s end must come after its start</source>
        <translation>Das Ende des Abschnitts muss nach seinem Anfang liegen</translation>
    </message>
    <message>
        <source>The span starts after the end of the recordings</source>
        <translation>Der Abschnitt beginnt nach dem Ende der Aufnahmen</translation>
    </message>
    <message>
        <source>Cannot write the creation time into %1</source>
        <translation>Die Erstellungszeit kann nicht in %1 geschrieben werden</translation>
    </message>
    <message>
        <source>The clip was not exported; nothing was written.</source>
        <translation>Der Clip wurde nicht exportiert; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The %1 camera has no file of the recording %2</source>
        <translation>Die Kamera %1 hat keine Datei der Aufnahme %2</translation>
    </message>
    <message>
        <source>Cannot lay out the cameras&apos; pictures</source>
        <translation>Die Bilder der Kameras können nicht angeordnet werden</translation>
    </message>
    <message>
        <source>The GStreamer element compositor is missing</source>
        <translation>Das GStreamer-Element compositor fehlt</translation>
    </message>
</context>
<context>
    <name>ClipOverlay</name>
    <message>
        <source>No GPS record</source>
        <translation>Kein GPS-Datensatz</translation>
    </message>
    <message>
        <source>No GPS fix</source>
        <translation>Kein GPS-Empfang</translation>
    </message>
    <message>
        <source>%1 mph</source>
        <translation>%1 mph</translation>
    </message>
    <message>
        <source>%1 km/h</source>
        <translation>%1 km/h</translation>
    </message>
</context>
<context>
    <name>ClipSpan</name>
    <message>
        <source>%1 is the recording %2 itself; choose another name or folder</source>
        <translation>%1 ist die Aufnahme %2 selbst; wählen Sie einen anderen Namen oder Ordner</translation>
    </message>
    <message>
        <source>%1 is the side file of the recording %2; choose another name or folder</source>
        <translation>%1 ist die Begleitdatei der Aufnahme %2; wählen Sie einen anderen Namen oder Ordner</translation>
    </message>
    <message>
        <source>%1 would become the side file of the recording %2; choose another name or folder</source>
        <translation>%1 würde zur Begleitdatei der Aufnahme %2; wählen Sie einen anderen Namen oder Ordner</translation>
    </message>
</context>
<context>
    <name>Events</name>
    <message>
        <source>Hard braking</source>
        <translation>Starkes Bremsen</translation>
    </message>
    <message>
        <source>Hard acceleration</source>
        <translation>Starkes Beschleunigen</translation>
    </message>
    <message>
        <source>Sharp turn</source>
        <translation>Scharfe Kurve</translation>
    </message>
    <message>
        <source>Impact</source>
        <translation>Aufprall</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Halt</translation>
    </message>
    <message>
        <source>Speeding</source>
        <translation>Zu schnell</translation>
    </message>
    <message>
        <source>No GPS</source>
        <translation>Kein GPS</translation>
    </message>
    <message>
        <source>Camera event</source>
        <translation>Kameraereignis</translation>
    </message>
    <message>
        <source>%1 g</source>
        <translation>%1 g</translation>
    </message>
    <message>
        <source>%1 mph</source>
        <translation>%1 mph</translation>
    </message>
    <message>
        <source>%1 km/h</source>
        <translation>%1 km/h</translation>
    </message>
</context>
<context>
    <name>Instruments</name>
    <message>
        <source>3-axis accelerometer</source>
        <translation>3-Achsen-Beschleunigung</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>Cannot read %1</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The copy of %1 does not read back as it was written</source>
        <translation>Die Kopie von %1 liest sich nicht so zurück, wie sie geschrieben wurde</translation>
    </message>
    <message>
        <source>No free name for %1 in %2</source>
        <translation>Kein freier Name für %1 in %2</translation>
    </message>
    <message>
        <source>%1 is taken by another file</source>
        <translation>%1 ist von einer anderen Datei belegt</translation>
    </message>
    <message>
        <source>Cannot make the library folder %1</source>
        <translation>Der Bibliotheksordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>The library folder %1 is on the card %2, and nothing is ever written on a card</source>
        <translation>Der Bibliotheksordner %1 liegt auf der Karte %2, und auf eine Karte wird nie geschrieben</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The picture could not be saved in the temporary folder %1.</source>
        <translation>Das Bild konnte nicht im temporären Ordner %1 gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>RecordingCopy</name>
    <message>
        <source>Cannot make the folder %1: %2</source>
        <translation>Der Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>ein FIFO (benannte Pipe)</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine normale Datei</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file; it is left as it is</source>
        <translation>%1 ist %2, keine normale Datei; sie bleibt unverändert</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>No file name given</source>
        <translation>Kein Dateiname angegeben</translation>
    </message>
    <message>
        <source>%1 is a link to a file that does not exist; it is left as it is</source>
        <translation>%1 verweist auf eine Datei, die es nicht gibt; der Verweis bleibt unverändert</translation>
    </message>
    <message>
        <source>%1 already exists</source>
        <translation>%1 existiert bereits</translation>
    </message>
    <message>
        <source>Cannot write</source>
        <translation>Kann nicht schreiben</translation>
    </message>
    <message>
        <source>Cannot write %1: not opened</source>
        <translation>%1 kann nicht geschrieben werden: nicht geöffnet</translation>
    </message>
    <message>
        <source>%1 is the recording itself; choose another name or folder</source>
        <translation>%1 ist die Aufnahme selbst; bitte einen anderen Namen oder Ordner wählen</translation>
    </message>
</context>
<context>
    <name>Scan</name>
    <message>
        <source>Checking recordings</source>
        <translation>Aufnahmen werden geprüft</translation>
    </message>
    <message>
        <source>Looking for recordings</source>
        <translation>Aufnahmen werden gesucht</translation>
    </message>
    <message>
        <source>Reading telemetry</source>
        <translation>Telemetrie wird gelesen</translation>
    </message>
    <message>
        <source>Reading the recording&apos;s telemetry</source>
        <translation>Telemetrie der Aufnahme wird gelesen</translation>
    </message>
    <message>
        <source>Finding events</source>
        <translation>Ereignisse werden gesucht</translation>
    </message>
</context>
<context>
    <name>Snapshot</name>
    <message>
        <source>The frame from the renderer is damaged</source>
        <translation>Das Bild vom Renderer ist beschädigt</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a complete picture (%2 bytes)</source>
        <translation>%1 ist kein vollständiges Bild (%2 Bytes)</translation>
    </message>
    <message>
        <source>Cannot make the snapshot folder %1: %2</source>
        <translation>Der Standbildordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The snapshot folder %1 is not a folder</source>
        <translation>Der Standbildordner %1 ist kein Ordner</translation>
    </message>
    <message>
        <source>The snapshot folder %1 has no free name left for %2</source>
        <translation>Im Standbildordner %1 ist kein freier Name für %2 mehr übrig</translation>
    </message>
    <message>
        <source>The snapshot could not be saved.</source>
        <translation>Das Standbild konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>TempFolder</name>
    <message>
        <source>There is no temporary folder.</source>
        <translation>Es gibt keinen temporären Ordner.</translation>
    </message>
    <message>
        <source>The private temporary folder %1 cannot be made: %2.</source>
        <translation>Der private temporäre Ordner %1 kann nicht angelegt werden: %2.</translation>
    </message>
    <message>
        <source>The private temporary folder %1 is refused: it is a symbolic link, not a folder, or a folder of another user. Someone may have made it to read or change this program&apos;s files; remove it and start again.</source>
        <translation>Der private temporäre Ordner %1 wird abgelehnt: Er ist ein symbolischer Verweis, kein Ordner oder gehört einem anderen Benutzer. Jemand könnte ihn angelegt haben, um die Dateien dieses Programms zu lesen oder zu ändern; bitte entfernen und das Programm neu starten.</translation>
    </message>
    <message>
        <source>The private temporary folder %1 is refused: other users can write to it. Remove it and start again.</source>
        <translation>Der private temporäre Ordner %1 wird abgelehnt: Andere Benutzer können hineinschreiben. Bitte entfernen und das Programm neu starten.</translation>
    </message>
    <message>
        <source>The private temporary folder %1 cannot be made.</source>
        <translation>Der private temporäre Ordner %1 kann nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>cVideo</name>
    <message>
        <source>ffdshow video error&lt;%1&gt;!!</source>
        <translation>ffdshow-Videofehler &lt;%1&gt;!</translation>
    </message>
    <message>
        <source>ffdshow audio error!!</source>
        <translation>ffdshow-Audiofehler!</translation>
    </message>
    <message>
        <source>LAV splitter error!!</source>
        <translation>Fehler im LAV-Splitter!</translation>
    </message>
    <message>
        <source>Coudn&apos;t load any ffdshow!!</source>
        <translation>ffdshow konnte nicht geladen werden!</translation>
    </message>
    <message>
        <source>Microsoft DTVDVD Audio error!!</source>
        <translation>Fehler im Microsoft-DTVDVD-Audiodecoder!</translation>
    </message>
</context>
<context>
    <name>wendax::CAboutDlg</name>
    <message>
        <source>Version: %1
Build: %2</source>
        <translation>Version: %1
Erstellt: %2</translation>
    </message>
    <message>
        <source>Copyright © ZELMORINC. All rights reserved. Wendax Player is provided as is, without warranty of any kind. Map tiles and street addresses come from online services under their own terms; recordings and positions stay on this computer.</source>
        <translation>Copyright © ZELMORINC. Alle Rechte vorbehalten. Wendax Player wird ohne Gewähr bereitgestellt. Kartenkacheln und Adressen stammen von Online-Diensten mit eigenen Bedingungen; Aufnahmen und Positionen bleiben auf diesem Computer.</translation>
    </message>
    <message>
        <source>About Wendax</source>
        <translation>Über Wendax</translation>
    </message>
    <message>
        <source>Visit our website </source>
        <translation>Besuchen Sie unsere Website </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>wendax::CClipExportDlg</name>
    <message>
        <source>Export clip</source>
        <translation>Clip exportieren</translation>
    </message>
    <message>
        <source>From %1 to the end of %2</source>
        <translation>Von %1 bis zum Ende von %2</translation>
    </message>
    <message>
        <source>From %1 to %2 of %3</source>
        <translation>Von %1 bis %2 in %3</translation>
    </message>
    <message numerus="yes">
        <source>From %1 of %2 to the end of the drive (%n recordings)</source>
        <translation>
            <numerusform>Von %1 in %2 bis zum Ende der Fahrt (%n Aufnahme)</numerusform>
            <numerusform>Von %1 in %2 bis zum Ende der Fahrt (%n Aufnahmen)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>From %1 of %2 to %3 of %4 (%n recordings)</source>
        <translation>
            <numerusform>Von %1 in %2 bis %3 in %4 (%n Aufnahme)</numerusform>
            <numerusform>Von %1 in %2 bis %3 in %4 (%n Aufnahmen)</numerusform>
        </translation>
    </message>
    <message>
        <source>Save as:</source>
        <translation>Speichern unter:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>With overlay (date and time, speed, position, G-sensor trace drawn on the picture)</source>
        <translation>Mit Einblendung (Datum und Uhrzeit, Geschwindigkeit, Position und G-Sensor-Kurve im Bild)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Choose where to save the clip.</source>
        <translation>Wählen Sie, wo der Clip gespeichert werden soll.</translation>
    </message>
    <message>
        <source>Files that will be written:</source>
        <translation>Diese Dateien werden geschrieben:</translation>
    </message>
    <message>
        <source>The picture is encoded anew with the overlay and starts exactly at %1. This takes longer than a copy.</source>
        <translation>Das Bild wird mit der Einblendung neu kodiert und beginnt genau bei %1. Das dauert länger als eine Kopie.</translation>
    </message>
    <message>
        <source>The video is copied as recorded, from the key frame at or before %1.</source>
        <translation>Das Video wird wie aufgenommen kopiert, ab dem Schlüsselbild bei oder vor %1.</translation>
    </message>
    <message>
        <source>The video is copied as recorded; it starts at %1.</source>
        <translation>Das Video wird wie aufgenommen kopiert; es beginnt bei %1.</translation>
    </message>
    <message>
        <source>The video is copied as recorded, so it starts at the key frame at %1, %2 s before the start mark.</source>
        <translation>Das Video wird wie aufgenommen kopiert und beginnt daher beim Schlüsselbild bei %1, %2 s vor der Startmarke.</translation>
    </message>
    <message>
        <source>MP4 video (*.mp4)</source>
        <translation>MP4-Video (*.mp4)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Der Ordner %1 existiert nicht.</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>Diese Dateien existieren bereits:
%1
Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>Exporting...</source>
        <translation>Wird exportiert...</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>Geschrieben:</translation>
    </message>
    <message>
        <source>The export was cancelled; nothing was written.</source>
        <translation>Der Export wurde abgebrochen; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1 (the file the link %2 names)</source>
        <translation>%1 (die Datei, auf die die Verknüpfung %2 verweist)</translation>
    </message>
    <message>
        <source>An MP4 file cannot carry the recording&apos;s %1 as recorded, so the copy is a QuickTime .mov file.</source>
        <translation>Eine MP4-Datei kann %1 der Aufnahme nicht unverändert aufnehmen, daher ist die Kopie eine QuickTime-Datei (.mov).</translation>
    </message>
    <message>
        <source>It starts at the key frame at %1, %2 s before the start mark.</source>
        <translation>Sie beginnt beim Schlüsselbild bei %1, %2 s vor der Startmarke.</translation>
    </message>
    <message>
        <source>It starts at %1.</source>
        <translation>Sie beginnt bei %1.</translation>
    </message>
    <message>
        <source>QuickTime video (*.mov)</source>
        <translation>QuickTime-Video (*.mov)</translation>
    </message>
    <message>
        <source>Exporting... about %1 left</source>
        <translation>Export läuft... noch etwa %1</translation>
    </message>
    <message>
        <source>Cameras:</source>
        <translation>Kameras:</translation>
    </message>
    <message>
        <source>The main picture only</source>
        <translation>Nur das Hauptbild</translation>
    </message>
    <message>
        <source>Each camera in a file of its own</source>
        <translation>Jede Kamera in einer eigenen Datei</translation>
    </message>
    <message>
        <source>All cameras in one picture, inset</source>
        <translation>Alle Kameras in einem Bild, eingeblendet</translation>
    </message>
    <message>
        <source>All cameras in one picture, side by side</source>
        <translation>Alle Kameras in einem Bild, nebeneinander</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>The cameras&apos; pictures are laid out in one picture, encoded anew, that starts exactly at %1. This takes longer than a copy.</source>
        <translation>Die Bilder der Kameras werden zu einem Bild angeordnet und neu kodiert, das genau bei %1 beginnt. Das dauert länger als eine Kopie.</translation>
    </message>
</context>
<context>
    <name>wendax::CEventList</name>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Event (%1)</source>
        <translation>Ereignis (%1)</translation>
    </message>
    <message>
        <source>This drive has no telemetry, so no events.</source>
        <translation>Diese Fahrt hat keine Telemetrie und daher keine Ereignisse.</translation>
    </message>
    <message>
        <source>No events in this drive.</source>
        <translation>Keine Ereignisse in dieser Fahrt.</translation>
    </message>
    <message>
        <source>The drive&apos;s events are found when its telemetry is read.</source>
        <translation>Die Ereignisse der Fahrt werden gefunden, sobald ihre Telemetrie gelesen ist.</translation>
    </message>
    <message>
        <source>Play from just before it</source>
        <translation>Kurz davor abspielen</translation>
    </message>
    <message>
        <source>Export this event...</source>
        <translation>Dieses Ereignis exportieren...</translation>
    </message>
</context>
<context>
    <name>wendax::CEventSettingsDlg</name>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <source>Hard braking and acceleration from</source>
        <translation>Starkes Bremsen und Beschleunigen ab</translation>
    </message>
    <message>
        <source>Sharp turn from</source>
        <translation>Scharfe Kurve ab</translation>
    </message>
    <message>
        <source>Impact from</source>
        <translation>Aufprall ab</translation>
    </message>
    <message>
        <source>Stops of at least</source>
        <translation>Halte von mindestens</translation>
    </message>
    <message>
        <source> mph</source>
        <translation> mph</translation>
    </message>
    <message>
        <source> km/h</source>
        <translation> km/h</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Speeding above</source>
        <translation>Zu schnell über</translation>
    </message>
    <message>
        <source>An event&apos;s clip starts before it by</source>
        <translation>Der Clip eines Ereignisses beginnt davor um</translation>
    </message>
    <message>
        <source>and ends after it by</source>
        <translation>und endet danach um</translation>
    </message>
    <message>
        <source>Look for</source>
        <translation>Suchen nach</translation>
    </message>
</context>
<context>
    <name>wendax::CKeysDlg</name>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>Wirkung</translation>
    </message>
    <message>
        <source>Play / pause</source>
        <translation>Wiedergabe / Pause</translation>
    </message>
    <message>
        <source>5 s back</source>
        <translation>5 s zurück</translation>
    </message>
    <message>
        <source>5 s forward</source>
        <translation>5 s vor</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>Lauter</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>Leiser</translation>
    </message>
    <message>
        <source>Sound on / off</source>
        <translation>Ton an / aus</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Snapshot of each camera</source>
        <translation>Standbild jeder Kamera</translation>
    </message>
    <message>
        <source>Next layout of the cameras&apos; pictures</source>
        <translation>Nächste Anordnung der Kamerabilder</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Previous recording</source>
        <translation>Vorige Aufnahme</translation>
    </message>
    <message>
        <source>Next recording</source>
        <translation>Nächste Aufnahme</translation>
    </message>
    <message>
        <source>Save a copy of the recording</source>
        <translation>Kopie der Aufnahme speichern</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>Vollbild verlassen</translation>
    </message>
    <message>
        <source>Start of the clip</source>
        <translation>Anfang des Ausschnitts</translation>
    </message>
    <message>
        <source>End of the clip</source>
        <translation>Ende des Ausschnitts</translation>
    </message>
    <message>
        <source>Export the clip</source>
        <translation>Ausschnitt exportieren</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>Langsamer</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>Schneller</translation>
    </message>
    <message>
        <source>Normal speed</source>
        <translation>Normale Geschwindigkeit</translation>
    </message>
    <message>
        <source>Open a folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>These keys</source>
        <translation>Diese Tasten</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Next camera as the main picture</source>
        <translation>Nächste Kamera als Hauptbild</translation>
    </message>
    <message>
        <source>Next event of the drive</source>
        <translation>Nächstes Ereignis der Fahrt</translation>
    </message>
    <message>
        <source>Previous event of the drive</source>
        <translation>Vorheriges Ereignis der Fahrt</translation>
    </message>
    <message>
        <source>Keep the recording in the library</source>
        <translation>Die Aufnahme in der Bibliothek behalten</translation>
    </message>
    <message>
        <source>Keep the drive in the library</source>
        <translation>Die Fahrt in der Bibliothek behalten</translation>
    </message>
    <message>
        <source>Keep every emergency recording of the card</source>
        <translation>Alle Notfallaufnahmen der Karte behalten</translation>
    </message>
</context>
<context>
    <name>wendax::CLibraryKeepNotice</name>
    <message>
        <source>Keep them</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>1 emergency recording</source>
        <translation>1 Notfallaufnahme</translation>
    </message>
    <message>
        <source>%1 emergency recordings</source>
        <translation>%1 Notfallaufnahmen</translation>
    </message>
    <message>
        <source>1 drive with an event</source>
        <translation>1 Fahrt mit einem Ereignis</translation>
    </message>
    <message>
        <source>%1 drives with an event</source>
        <translation>%1 Fahrten mit einem Ereignis</translation>
    </message>
    <message>
        <source>Not kept yet: %1</source>
        <translation>Noch nicht behalten: %1</translation>
    </message>
</context>
<context>
    <name>wendax::CLibrarySearchBar</name>
    <message>
        <source>Any day</source>
        <translation>Jeder Tag</translation>
    </message>
    <message>
        <source>Recorded on or after this day</source>
        <translation>An oder nach diesem Tag aufgenommen</translation>
    </message>
    <message>
        <source>Recorded on or before this day</source>
        <translation>An oder vor diesem Tag aufgenommen</translation>
    </message>
    <message>
        <source>Recordings with an event of this kind</source>
        <translation>Aufnahmen mit einem Ereignis dieser Art</translation>
    </message>
    <message>
        <source>Near: address, or latitude, longitude</source>
        <translation>In der Nähe von: Adresse oder Breite, Länge</translation>
    </message>
    <message>
        <source>Looking up “%1”…</source>
        <translation>„%1“ wird gesucht …</translation>
    </message>
    <message>
        <source>Addresses are looked up only with a geocoding key (GeocoderKey in the settings): type the place as latitude, longitude</source>
        <translation>Adressen werden nur mit einem Geocoding-Schlüssel (GeocoderKey in den Einstellungen) gesucht: Geben Sie den Ort als Breite, Länge ein</translation>
    </message>
    <message>
        <source>“%1” was not found</source>
        <translation>„%1“ wurde nicht gefunden</translation>
    </message>
    <message>
        <source>“%1” was not found: the geocoding service answered %2 (%3)</source>
        <translation>„%1“ wurde nicht gefunden: Der Geocoding-Dienst antwortete %2 (%3)</translation>
    </message>
    <message>
        <source>“%1” was not looked up: the geocoding service did not answer</source>
        <translation>„%1“ wurde nicht gesucht: Der Geocoding-Dienst antwortete nicht</translation>
    </message>
    <message>
        <source>“%1” is looked up when you search: searched everywhere</source>
        <translation>„%1“ wird beim Suchen nachgeschlagen: überall gesucht</translation>
    </message>
    <message>
        <source>Recordings that passed near this address or position (degrees, north and east positive)</source>
        <translation>Aufnahmen, die nahe an dieser Adresse oder Position vorbeikamen (Grad, Nord und Ost positiv)</translation>
    </message>
    <message>
        <source>How far from the position</source>
        <translation>Wie weit von der Position</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Any event</source>
        <translation>Jedes Ereignis</translation>
    </message>
    <message>
        <source>The place reads as latitude, longitude in degrees, such as 48.137, 11.575</source>
        <translation>Der Ort wird als Breite, Länge in Grad gelesen, etwa 48.137, 11.575</translation>
    </message>
    <message>
        <source>Map area</source>
        <translation>Kartenausschnitt</translation>
    </message>
    <message>
        <source>Recordings that passed through the area the map shows</source>
        <translation>Aufnahmen, die durch den Ausschnitt fuhren, den die Karte zeigt</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>The drives found, on the map: a click on one plays it from there</source>
        <translation>Die gefundenen Fahrten auf der Karte: ein Klick auf eine spielt sie von dort ab</translation>
    </message>
</context>
<context>
    <name>wendax::CListBoxCH</name>
    <message>
        <source>Can&apos;t find thumbnail image.</source>
        <translation>Das Vorschaubild wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>No recordings here.

Put in the camera&apos;s memory card, or choose a folder with the folder button above, or drop a folder here.</source>
        <translation>Hier sind keine Aufnahmen.

Speicherkarte der Kamera einlegen, oben mit der Ordner-Schaltfläche einen Ordner wählen oder einen Ordner hierher ziehen.</translation>
    </message>
</context>
<context>
    <name>wendax::CMainFrame</name>
    <message>
        <source>The last run ended abruptly: video decoding was switched to %1 (Settings, Ctrl+, switches it back)</source>
        <translation>Das Programm wurde zuletzt unerwartet beendet: Die Videodekodierung wurde auf %1 umgestellt (Einstellungen, Strg+, stellt sie zurück)</translation>
    </message>
    <message>
        <source>Cannot open %1: it does not exist</source>
        <translation>%1 kann nicht geöffnet werden: Es existiert nicht</translation>
    </message>
    <message>
        <source>Cannot open %1: the name is too long (%2 characters)</source>
        <translation>%1 kann nicht geöffnet werden: Der Name ist zu lang (%2 Zeichen)</translation>
    </message>
    <message>
        <source>Cannot open %1: permission denied</source>
        <translation>%1 kann nicht geöffnet werden: Zugriff verweigert</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: it is neither a folder nor a recording</source>
        <translation>%1 kann nicht geöffnet werden: Es ist weder ein Ordner noch eine Aufnahme</translation>
    </message>
    <message>
        <source>Open the snapshot&apos;s folder</source>
        <translation>Ordner des Standbilds öffnen</translation>
    </message>
    <message>
        <source>Snapshot saved: %1</source>
        <translation>Standbild gespeichert: %1</translation>
    </message>
</context>
<context>
    <name>wendax::CProgressDlg</name>
    <message>
        <source>Starting</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Reading recordings</source>
        <translation>Aufnahmen werden gelesen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>wendax::CSettingDlg</name>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Switch to %1</source>
        <translation>Wechseln zu: %1</translation>
    </message>
    <message>
        <source>This is not a folder of this computer. Enter a folder name such as Images, and snapshots are saved in that folder beside each recording, or the full path of a folder here, such as %1.</source>
        <translation>Das ist kein Ordner dieses Computers. Geben Sie einen Ordnernamen wie Images ein, dann werden Standbilder in diesem Ordner neben jeder Aufnahme gespeichert, oder den vollständigen Pfad eines Ordners auf diesem Computer, etwa %1.</translation>
    </message>
    <message>
        <source>The snapshot folder can have at most %1 characters.</source>
        <translation>Der Standbildordner darf höchstens %1 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>Restore all settings to their defaults? The player closes afterwards.</source>
        <translation>Alle Einstellungen auf die Standardwerte zurücksetzen? Der Player wird danach beendet.</translation>
    </message>
    <message>
        <source>Restore defaults</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>The settings could not be restored to their defaults: the settings file cannot be written (it may be read-only). Nothing was changed.</source>
        <translation>Die Einstellungen konnten nicht zurückgesetzt werden: Die Einstellungsdatei kann nicht geschrieben werden (vielleicht ist sie schreibgeschützt). Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Not a folder of this computer</source>
        <translation>Kein Ordner dieses Computers</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Snapshot folder</source>
        <translation>Standbildordner</translation>
    </message>
    <message>
        <source>&lt;path preview&gt;</source>
        <translation>&lt;Pfadvorschau&gt;</translation>
    </message>
    <message>
        <source>Video decoding</source>
        <translation>Videodekodierung</translation>
    </message>
    <message>
        <source>Current:</source>
        <translation>Aktuell:</translation>
    </message>
    <message>
        <source>&lt;mode&gt;</source>
        <translation>&lt;Modus&gt;</translation>
    </message>
    <message>
        <source>Switch decoding mode</source>
        <translation>Dekodierung wechseln</translation>
    </message>
    <message>
        <source>Speed unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>km/h</source>
        <translation>km/h</translation>
    </message>
    <message>
        <source>mph</source>
        <translation>mph</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The player speaks the chosen language from its next start.</source>
        <translation>Die gewählte Sprache gilt ab dem nächsten Start des Players.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>The settings could not be saved: the settings file cannot be written (it may be read-only). They apply until the program ends.</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden: Die Einstellungsdatei ist nicht beschreibbar (vielleicht schreibgeschützt). Sie gelten bis zum Ende des Programms.</translation>
    </message>
    <message>
        <source>Events...</source>
        <translation>Ereignisse...</translation>
    </message>
</context>
<context>
    <name>wendax::CSleepInhibitor</name>
    <message>
        <source>Playing a recording</source>
        <translation>Eine Aufnahme wird abgespielt</translation>
    </message>
</context>
<context>
    <name>wendax::CXRK5App</name>
    <message>
        <source>%1 is scanned, but the settings file cannot be written (it may be read-only): the next start begins with the folder stored before</source>
        <translation>%1 wird durchsucht, aber die Einstellungsdatei ist nicht beschreibbar (vielleicht schreibgeschützt): Der nächste Start beginnt mit dem zuvor gespeicherten Ordner</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKFileSelView</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open a folder of recordings</source>
        <translation>Einen Ordner mit Aufnahmen öffnen</translation>
    </message>
    <message>
        <source>damaged or not finished (the camera may have lost power while recording)</source>
        <translation>beschädigt oder unvollständig (die Kamera hat beim Aufnehmen vielleicht den Strom verloren)</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>deleted during the scan</source>
        <translation>während der Suche gelöscht</translation>
    </message>
    <message>
        <source>1 file could not be listed</source>
        <translation>1 Datei konnte nicht aufgelistet werden</translation>
    </message>
    <message>
        <source>%1 files could not be listed</source>
        <translation>%1 Dateien konnten nicht aufgelistet werden</translation>
    </message>
    <message>
        <source>Left out of the list:</source>
        <translation>Nicht in der Liste:</translation>
    </message>
    <message>
        <source>File not found:
%1</source>
        <translation>Datei nicht gefunden:
%1</translation>
    </message>
    <message>
        <source>

It was removed from the list.</source>
        <translation>

Sie wurde aus der Liste entfernt.</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>Diese Dateien existieren bereits:
%1
Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>Copy saved: %1</source>
        <translation>Kopie gespeichert: %1</translation>
    </message>
    <message>
        <source>Copy saved: %1 with %2</source>
        <translation>Kopie gespeichert: %1 mit %2</translation>
    </message>
    <message>
        <source>%1
Snapshot at %2</source>
        <translation>%1
Standbild bei %2</translation>
    </message>
    <message>
        <source>Duration: %1</source>
        <translation>Dauer: %1</translation>
    </message>
    <message>
        <source>Drive: %1</source>
        <translation>Fahrt: %1</translation>
    </message>
    <message>
        <source>Front camera: %1</source>
        <translation>Frontkamera: %1</translation>
    </message>
    <message>
        <source>Rear camera: %1</source>
        <translation>Heckkamera: %1</translation>
    </message>
    <message>
        <source>Interior camera: %1</source>
        <translation>Innenraumkamera: %1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>%1 recordings are no longer there (deleted, or their card was taken out):</source>
        <translation>%1 Aufnahmen sind nicht mehr da (gelöscht, oder ihre Karte wurde entnommen):</translation>
    </message>
    <message>
        <source>

They were removed from the list.</source>
        <translation>

Sie wurden aus der Liste entfernt.</translation>
    </message>
    <message>
        <source>damaged: it holds no video (its index was overwritten)</source>
        <translation>beschädigt: sie enthält kein Video (ihr Index wurde überschrieben)</translation>
    </message>
    <message>
        <source>The copy was not saved.</source>
        <translation>Die Kopie wurde nicht gespeichert.</translation>
    </message>
    <message>
        <source>These recordings are in the library already</source>
        <translation>Diese Aufnahmen sind schon in der Bibliothek</translation>
    </message>
    <message>
        <source>No emergency recordings to keep</source>
        <translation>Keine Notfallaufnahmen zu behalten</translation>
    </message>
    <message>
        <source>Choose a recording to keep</source>
        <translation>Wählen Sie eine Aufnahme zum Behalten</translation>
    </message>
    <message>
        <source>Keeping recordings in the library</source>
        <translation>Aufnahmen werden in der Bibliothek behalten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Keeping</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Some recordings could not be kept:
%1</source>
        <translation>Einige Aufnahmen konnten nicht behalten werden:
%1</translation>
    </message>
    <message>
        <source>Keep the recording in the library	K</source>
        <translation>Die Aufnahme in der Bibliothek behalten	K</translation>
    </message>
    <message>
        <source>Keep the drive in the library	Shift+K</source>
        <translation>Die Fahrt in der Bibliothek behalten	Shift+K</translation>
    </message>
    <message>
        <source>Keep every emergency recording of the card	Ctrl+K</source>
        <translation>Alle Notfallaufnahmen der Karte behalten	Ctrl+K</translation>
    </message>
    <message>
        <source>Keeping %1
the last recording, %2 left</source>
        <translation>%1 wird behalten
die letzte Aufnahme, %2 übrig</translation>
    </message>
    <message>
        <source>Keeping %1
%2 recordings to go, %3 left</source>
        <translation>%1 wird behalten
noch %2 Aufnahmen, %3 übrig</translation>
    </message>
    <message>
        <source>Keeping cancelled: %1</source>
        <translation>Behalten abgebrochen: %1</translation>
    </message>
    <message>
        <source>1 recording kept</source>
        <translation>1 Aufnahme behalten</translation>
    </message>
    <message>
        <source>%1 recordings kept</source>
        <translation>%1 Aufnahmen behalten</translation>
    </message>
    <message>
        <source>1 recording kept in the library</source>
        <translation>1 Aufnahme in der Bibliothek behalten</translation>
    </message>
    <message>
        <source>%1 recordings kept in the library</source>
        <translation>%1 Aufnahmen in der Bibliothek behalten</translation>
    </message>
    <message>
        <source>1 there already</source>
        <translation>1 schon vorhanden</translation>
    </message>
    <message>
        <source>%1 there already</source>
        <translation>%1 schon vorhanden</translation>
    </message>
    <message>
        <source>1 not kept</source>
        <translation>1 nicht behalten</translation>
    </message>
    <message>
        <source>%1 not kept</source>
        <translation>%1 nicht behalten</translation>
    </message>
    <message>
        <source>The map shows no area: searched everywhere</source>
        <translation>Die Karte zeigt keinen Ausschnitt: überall gesucht</translation>
    </message>
    <message>
        <source>No recording found has a position to show on the map</source>
        <translation>Keine gefundene Aufnahme hat eine Position, die die Karte zeigen könnte</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKHtmlMapView</name>
    <message>
        <source>NO Internet</source>
        <translation>KEIN Internet</translation>
    </message>
    <message>
        <source>NO GPS</source>
        <translation>KEIN GPS</translation>
    </message>
    <message>
        <source>The map of the kept drives could not be shown.</source>
        <translation>Die Karte der behaltenen Fahrten konnte nicht gezeigt werden.</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKMovieInfoView</name>
    <message>
        <source>%1min</source>
        <translation>%1 min</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKMoviePanelView</name>
    <message>
        <source>Pause (Space)</source>
        <translation>Pause (Leertaste)</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Wiedergabe (Leertaste)</translation>
    </message>
    <message>
        <source>Leave full screen (Esc)</source>
        <translation>Vollbild verlassen (Esc)</translation>
    </message>
    <message>
        <source>Full screen (F)</source>
        <translation>Vollbild (F)</translation>
    </message>
    <message>
        <source>Start the clip here (I)</source>
        <translation>Clip hier beginnen (I)</translation>
    </message>
    <message>
        <source>End the clip here (O)</source>
        <translation>Clip hier beenden (O)</translation>
    </message>
    <message>
        <source>Clear the clip&apos;s marks</source>
        <translation>Clip-Marken löschen</translation>
    </message>
    <message>
        <source>Export clip... (Ctrl+E)</source>
        <translation>Clip exportieren... (Strg+E)</translation>
    </message>
    <message>
        <source>The recording stopped playing.</source>
        <translation>Die Wiedergabe der Aufnahme wurde beendet.</translation>
    </message>
    <message>
        <source>Export this event (%1)</source>
        <translation>Dieses Ereignis exportieren (%1)</translation>
    </message>
</context>
</TS>
