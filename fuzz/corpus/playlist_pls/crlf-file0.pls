[playlist]
File0=C:\Music\a.mp3
File1=input.pls
